/*
 * Feeds damaged and poisoned state blobs to setStateInformation and checks that the parameters
 * stay finite and within range. One test damages a valid blob in four ways and expects a blob that
 * no longer parses to change nothing. The other builds well-formed XML with bad values and expects
 * the affected parameters at their defaults. Both then switch the A/B slot, so values kept in the
 * restored slot memory reach the parameters too. The random generators have fixed seeds, so a
 * failing case number can be repeated.
 */
#include "plugin/StateIds.h"
#include "support/StateTestProduct.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace tovan
{
namespace
{
using test::StateTestProduct;

juce::MemoryBlock save (juce::AudioProcessor& processor) { return test::saveState (processor); }

// Values are collected in parameter order and later compared exactly, so even a change to a single
// parameter counts as an overwrite.
std::vector<float> normalisedValues (juce::AudioProcessor& processor)
{
    std::vector<float> values;
    for (auto* p : processor.getParameters())
        values.push_back (p->getValue());
    return values;
}

// Decides on its own, without asking the product, whether a blob should be refused: the wrapper
// must be readable, the XML must parse and the root tag must match.
bool parsesAsOurState (const juce::MemoryBlock& block)
{
    const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int)block.getSize());
    return xml != nullptr && xml->hasTagName ("TOVAN_STATE");
}

/** A state with unreadable and non-finite values, out-of-range numbers and a damaged A/B child. */
juce::MemoryBlock poisonedState (juce::Random& random, const juce::StringArray& ids)
{
    // Most entries are no finite number. "1e9" and "-1e9" are the exceptions: they read well but
    // lie far outside the range, so they are clamped instead of refused.
    static const char* const poisons[] = { "nan", "-nan", "inf",  "-inf", "1e999", "-1e999", "abc",
                                           "",    "1e9",  "-1e9", "0x10", "2.5.1", "NaN",    "Infinity" };
    juce::XmlElement root { "TOVAN_STATE" };
    root.setAttribute ("uiScale", poisons[random.nextInt ((int)std::size (poisons))]);
    root.setAttribute ("stateVersion", poisons[random.nextInt ((int)std::size (poisons))]);
    // About half of the parameters are listed, so a missing entry is tested next to a poisoned
    // one.
    for (const auto& id : ids)
        if (random.nextBool())
        {
            // The parent element owns the child it returns, so the pointer must not be deleted.
            auto* param = root.createNewChildElement ("PARAM");
            param->setAttribute ("id", id);
            param->setAttribute ("value", poisons[random.nextInt ((int)std::size (poisons))]);
        }

    auto* ab = root.createNewChildElement ("AB_COMPARE");
    ab->setAttribute ("active", poisons[random.nextInt ((int)std::size (poisons))]);
    auto* slot = ab->createNewChildElement ("SNAPSHOT");
    // The slot lists each id, bypass included, so a later switch to it has poisoned values to deal
    // with for the whole set.
    for (const auto& id : ids)
    {
        auto* param = slot->createNewChildElement ("PARAM");
        param->setAttribute ("id", id);
        param->setAttribute ("value", poisons[random.nextInt ((int)std::size (poisons))]);
    }

    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (root, block);
    return block;
}

juce::MemoryBlock damaged (const juce::MemoryBlock& valid, juce::Random& random, int kind)
{
    auto block = valid;
    // nextInt gives 0 up to one less than its argument, so the block ends up shorter than the
    // valid one and may be empty.
    if (kind == 0) // truncated anywhere
        block.setSize ((size_t)random.nextInt ((int)valid.getSize()));
    else if (kind == 3) // nothing but noise
        block.setSize ((size_t)random.nextInt (600));

    // Taken after the resizing above, which may move the data to another address.
    auto* bytes = static_cast<juce::uint8*> (block.getData());
    switch (kind)
    {
    case 0:
        break;
    case 1: // a few flipped bits, the header included
        // The limit is drawn again on each pass, but the first pass always runs and a fifth
        // cannot, which gives one to four flips. Two flips may hit the same bit and cancel out.
        for (int i = 0; i < 1 + random.nextInt (4); ++i)
            bytes[random.nextInt ((int)block.getSize())] ^= (juce::uint8) (1 << random.nextInt (8));
        break;
    case 2: // random bytes behind a valid header
        // The first 8 bytes hold the marker and the text length, so the damage reaches the XML
        // parser instead of being stopped at the header.
        for (size_t i = 8; i < block.getSize(); ++i)
            bytes[i] = (juce::uint8)random.nextInt (256);
        break;
    default:
        for (size_t i = 0; i < block.getSize(); ++i)
            bytes[i] = (juce::uint8)random.nextInt (256);
        break;
    }
    return block;
}

void expectEveryValueFiniteAndInRange (StateTestProduct& product, const juce::String& where)
{
    for (auto* p : product.getParameters())
    {
        const auto value = p->getValue();
        EXPECT_TRUE (std::isfinite (value) && value >= 0.0f && value <= 1.0f) << where << " " << p->getName (64);
    }
    // The scale is checked apart from the parameters, because it is kept outside them; zero would
    // be as useless as infinity.
    EXPECT_TRUE (std::isfinite (product.getUiScale()) && product.getUiScale() > 0.0f) << where;
}

TEST (StateCorruption, DamagedBlobsNeverCrashNorHalfOverwrite)
{
    juce::Random random { 20261217 };
    auto source = std::make_unique<StateTestProduct>();
    // Selecting slot 1 makes the product remember slot 0, and the drag afterwards makes the live
    // gain differ from it. The blob therefore carries both parameters and a filled slot.
    source->setAllAwayFromDefaults();
    source->abCompare.select (1);
    source->drag ("gain", { 13.0f });
    const auto valid = save (*source);

    auto product = std::make_unique<StateTestProduct>();
    int unreadable = 0;
    for (int i = 0; i < 400; ++i)
    {
        // Each round starts from the valid state again, so damage from an earlier round cannot be
        // blamed on this one.
        product->setStateInformation (valid.getData(), (int)valid.getSize());
        const auto before = normalisedValues (*product);

        const auto block = damaged (valid, random, i % 4);
        product->setStateInformation (block.getData(), (int)block.getSize());

        const auto where = "case " + juce::String (i);
        expectEveryValueFiniteAndInRange (*product, where);
        if (!parsesAsOurState (block))
        {
            ++unreadable;
            EXPECT_EQ (normalisedValues (*product), before) << where;
        }
        product->abCompare.select (1 - product->abCompare.activeSlot.load());
        expectEveryValueFiniteAndInRange (*product, where + " after A/B");
    }
    // The 400 rounds give each kind of damage 100 blobs, so more than 100 refusals must come from
    // at least two kinds.
    EXPECT_GT (unreadable, 100) << "the table must exercise the refusal path";
}

TEST (StateCorruption, NonFiniteValuesRestoreAtDefaultsAndNeverReachParameters)
{
    juce::Random random { 7 };
    auto product = std::make_unique<StateTestProduct> (true);
    const auto ids = test::parameterIds (*product);

    for (int i = 0; i < 200; ++i)
    {
        // Leaves the defaults first; otherwise a restore that did nothing would pass.
        product->setAllAwayFromDefaults();
        const auto block = poisonedState (random, ids);
        product->setStateInformation (block.getData(), (int)block.getSize());

        const auto where = "case " + juce::String (i);
        expectEveryValueFiniteAndInRange (*product, where);
        const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int)block.getSize());
        for (auto* p : product->getParameters())
        {
            auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
            // Searches the direct children only, so the entries inside the A/B slot are not
            // mistaken for the main ones. Null means this round did not list the parameter.
            const auto* stored = xml->getChildByAttribute ("id", ranged->paramID);
            const auto text = stored != nullptr ? stored->getStringAttribute ("value") : juce::String ("absent");
            // The two large numbers are clamped to an end of the range, not reset. Release is left
            // out because the auto release rule may move it to its minimum.
            if (text == "1e9" || text == "-1e9" || ranged->paramID == "release")
                continue;
            EXPECT_FLOAT_EQ (p->getValue(), p->getDefaultValue()) << where << " " << ranged->paramID << "=" << text;
        }

        product->abCompare.select (1 - product->abCompare.activeSlot.load());
        expectEveryValueFiniteAndInRange (*product, where + " after A/B");
    }
}

} // namespace
} // namespace tovan
