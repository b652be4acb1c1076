#include "gui/PaintBeneath.h"

namespace tovan
{
namespace
{
/** From a parent's coordinates to its child's: the inverse of what JUCE applies to paint the child
    (its transform, then its position as the origin). */
juce::AffineTransform parentToChild (const juce::Component& child)
{
    const auto position = child.getPosition().toFloat();
    return child.getTransform().inverted().translated (-position.x, -position.y);
}

/** A sibling and its children, as the parent's paintComponentAndChildren paints them. */
void paintSibling (juce::Graphics& g, juce::Component& sibling)
{
    if (!sibling.isVisible())
        return;
    const juce::Graphics::ScopedSaveState saved (g);
    if (sibling.isTransformed())
        g.addTransform (sibling.getTransform());
    if (!g.reduceClipRegion (sibling.getBounds()))
        return;
    g.setOrigin (sibling.getPosition());
    sibling.paintEntireComponent (g, false);
}

/** How deep paintBeneath is in painting what lies under a component (message thread only). */
int paintingBeneath = 0;

/** JUCE's rule for a component's opaque children, applied to `parent`'s children: `clip` in the
    parent's coordinates, `origin` the parent's origin in the coordinates of the context. */
bool excludeOpaqueWithin (juce::Graphics& g, const juce::Component& parent, juce::Rectangle<int> clip,
                          juce::Point<int> origin)
{
    auto excluded = false;
    for (auto* child : parent.getChildren())
    {
        if (!child->isVisible() || child->isTransformed())
            continue;
        const auto within = clip.getIntersection (child->getBounds());
        if (within.isEmpty())
            continue;
        if (child->isOpaque() && child->getAlpha() == 1.0f)
        {
            g.excludeClipRegion (within + origin);
            excluded = true;
        }
        else if (excludeOpaqueWithin (g, *child, within - child->getPosition(), origin + child->getPosition()))
        {
            excluded = true;
        }
    }
    return excluded;
}
} // namespace

void paintBeneath (juce::Graphics& g, juce::Component& component)
{
    JUCE_ASSERT_MESSAGE_THREAD
    auto* parent = component.getParentComponent();
    if (parent == nullptr)
        return;

    const juce::Graphics::ScopedSaveState saved (g);
    ++paintingBeneath;
    const juce::ScopeGuard painted { [] { --paintingBeneath; } };
    g.addTransform (parentToChild (component));
    paintBeneath (g, *parent);
    if (!g.reduceClipRegion (parent->getLocalBounds()))
        return;
    {
        const juce::Graphics::ScopedSaveState own (g);
        parent->paint (g);
    }
    for (auto* sibling : parent->getChildren())
    {
        if (sibling == &component)
            break;
        paintSibling (g, *sibling);
    }
}

bool excludeOpaqueAbove (juce::Graphics& g, const juce::Component& component)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const auto* parent = component.getParentComponent();
    if (paintingBeneath > 0 || parent == nullptr || component.isTransformed())
        return false;
    const auto clip = g.getClipBounds() + component.getPosition();
    const auto& siblings = parent->getChildren();
    auto excluded = false;
    for (auto i = siblings.indexOf (const_cast<juce::Component*> (&component)) + 1; i > 0 && i < siblings.size(); ++i)
    {
        const auto& sibling = *siblings.getUnchecked (i);
        // An opaque sibling JUCE takes out itself.
        if (!sibling.isVisible() || sibling.isTransformed() || sibling.isOpaque())
            continue;
        const auto within = clip.getIntersection (sibling.getBounds());
        if (!within.isEmpty() && excludeOpaqueWithin (g, sibling, within - sibling.getPosition(),
                                                      sibling.getPosition() - component.getPosition()))
            excluded = true;
    }
    return excluded;
}

} // namespace tovan
