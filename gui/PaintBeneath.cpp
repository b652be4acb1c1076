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
} // namespace

void paintBeneath (juce::Graphics& g, juce::Component& component)
{
    JUCE_ASSERT_MESSAGE_THREAD
    auto* parent = component.getParentComponent();
    if (parent == nullptr)
        return;

    const juce::Graphics::ScopedSaveState saved (g);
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

} // namespace tovan
