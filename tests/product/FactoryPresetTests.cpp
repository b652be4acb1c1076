/*
 * Pins down the factory presets: their order, texts and stored ids, and the value of each
 * parameter after a load. The expected tables are written out by hand and matched by index, so a
 * row in expectedPresets, a row in expectedValues and an index in the preset manager all mean the
 * same preset. The fixture builds a processor in a temporary home and works on its PresetManager.
 * The remaining tests use the same list for categories, search and stepping, so adding or moving a
 * preset changes their expected numbers as well.
 */
#include "plugin/Params.h"
#include "product/VorlanProcessor.h"
#include "support/PresetTestProduct.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>

namespace vorlan
{
namespace
{
struct Expected
{
    const char* name;
    const char* category;
    // The ids joined by single spaces, in stored order. The comparison is on the whole string, so
    // a changed order fails as well as a missing id.
    const char* ids;
    const char* description;
};

// Names, categories, the ids each preset lists (in stored order) and descriptions, in list order.
const std::array<Expected, 13> expectedPresets { {
    { "Subtle Vocal Thickener", "Vocals", "mode rate depth voices spread mix",
      "Two very slow, very quiet chorus voices that make a thin vocal a little wider and fuller without sounding "
      "like an effect." },
    { "Wide Chorus", "Guitar", "mode rate depth voices spread mix output",
      "Chorus: three voices spread wide. The classic clean-guitar chorus; also works on keys." },
    { "80s Ensemble", "Creative", "mode rate depth voices delay mix output",
      "Chorus: four deep voices like an 80s string ensemble. For synths and pads." },
    { "Analog Drift", "Mix", "mode rate depth voices spread drift mix output",
      "Chorus with slow random drift, like an old analog unit. Gentle enough for a mix bus or keys." },
    { "Subtle Flange", "Guitar", "mode rate depth delay feedback mix output",
      "Flanger: a light, slow sweep. Adds movement to guitars without taking over." },
    { "Jet Flanger", "Creative", "mode rate depth delay feedback mix output",
      "Flanger: the deep jet-plane sweep with strong feedback." },
    { "Tape Flange", "Creative", "mode rate depth delay feedback mix",
      "Through-zero flanger, like two tape machines: the sweep passes through silence." },
    { "Classic Phaser", "Guitar", "mode rate depth stages feedback mix",
      "Phaser: the classic four-stage sweep for guitars and electric piano." },
    { "Slow Pad Phaser", "Mix", "mode rate depth stages feedback mix",
      "A slow, soft phaser for pads and keys: one sweep takes over 12 seconds." },
    { "Deep Phaser 12-Stage", "Creative", "mode rate depth stages feedback centre mix",
      "Phaser: twelve stages and strong feedback for a deep, vocal-like sweep." },
    { "Synced Phaser", "Creative", "mode sync note depth feedback mix",
      "Phaser locked to the song tempo. Good on drum loops and synths." },
    { "Tape Wobble", "Creative", "mode rate depth mix", "Vibrato: slow pitch wobble like a worn tape. Fully wet." },
    { "Fast Vibrato", "Vocals", "mode rate depth mix",
      "Vibrato: a quick, shallow pitch wobble (5.5 Hz) like a singer or a vintage organ. Fully wet." },
} };

// Gives the columns of expectedValues their meaning. Adding or moving a parameter here means doing
// the same in all the rows below.
const std::array<const char*, 15> parameterOrder { "mode",     "rate",  "sync",   "note",   "depth",
                                                   "feedback", "delay", "centre", "stages", "voices",
                                                   "spread",   "mix",   "output", "drift",  "monocheck" };

// The full parameter set after each load, in parameterOrder.
const std::array<std::array<float, 15>, 13> expectedValues { {
    { 0, 0.3f, 0, 17, 20, 0, 12, 800, 1, 2, 60, 25, 0, 0, 0 },
    { 0, 0.4f, 0, 17, 45, 0, 12, 800, 1, 3, 80, 45, -1, 0, 0 },
    { 0, 0.9f, 0, 17, 70, 0, 18, 800, 1, 4, 50, 50, -1.5f, 0, 0 },
    { 0, 0.25f, 0, 17, 30, 0, 12, 800, 1, 2, 30, 35, -1, 90, 0 },
    { 1, 0.3f, 0, 17, 50, 30, 2, 800, 1, 2, 50, 35, -1, 0, 0 },
    { 1, 0.12f, 0, 17, 90, 75, 3, 800, 1, 2, 50, 50, -1.5f, 0, 0 },
    { 4, 0.07f, 0, 17, 100, 45, 6, 800, 1, 2, 50, 50, 0, 0, 0 },
    { 2, 0.5f, 0, 17, 70, 40, 12, 800, 1, 2, 50, 50, 0, 0, 0 },
    { 2, 0.08f, 0, 17, 60, 35, 12, 800, 2, 2, 50, 40, 0, 0, 0 },
    { 2, 0.15f, 0, 17, 85, 60, 12, 600, 4, 2, 50, 50, 0, 0, 0 },
    { 2, 0.6f, 1, 14, 80, 50, 12, 800, 1, 2, 50, 50, 0, 0, 0 },
    { 3, 0.8f, 0, 17, 25, 0, 12, 800, 1, 2, 50, 100, 0, 0, 0 },
    { 3, 5.5f, 0, 17, 35, 0, 12, 800, 1, 2, 50, 100, 0, 0, 0 },
} };

class FactoryPresets : public ::testing::Test
{
protected:
    // Members are built in this order and destroyed in reverse. The home has to come before the
    // processor, so that the processor is created, used and destroyed while the temporary home is
    // in place.
    tovan::test::ScopedTempHome home;
    std::unique_ptr<VorlanProcessor> processor = std::make_unique<VorlanProcessor>();
    // A reference into the processor, so it must stay declared after it.
    tovan::PresetManager& presets = processor->presets;

    float real (const juce::String& id)
    {
        // The result is used unchecked, so the id must be one the processor knows.
        auto* parameter = processor->apvts.getParameter (id);
        return parameter->convertFrom0to1 (parameter->getValue());
    }

    /** Moves every parameter away from where any preset puts it. */
    void scramble()
    {
        // 0.97 is a normalised value, so the same number fits parameters of any range. Bypass is
        // left out and stays off; the load test then checks that no preset turns it on.
        for (auto* parameter : processor->getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
                if (ranged->getParameterID() != "bypass")
                    ranged->setValueNotifyingHost (0.97f);
    }
};

TEST_F (FactoryPresets, ThirteenRecordsExactlyAsShipped)
{
    const auto records = VorlanProcessor::createPresets();
    // Stops here on a different count, since the loop below uses the same index for both lists.
    ASSERT_EQ (records.size(), expectedPresets.size());

    for (size_t i = 0; i < records.size(); ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (records[i].name, expectedPresets[i].name);
        EXPECT_EQ (records[i].category, expectedPresets[i].category);
        EXPECT_EQ (records[i].description, expectedPresets[i].description);

        juce::StringArray ids;
        for (const auto& [id, value] : records[i].values)
        {
            ids.add (id);
            EXPECT_NE (processor->apvts.getParameter (id), nullptr) << id;
        }
        EXPECT_EQ (ids.joinIntoString (" "), expectedPresets[i].ids);
    }

    // The manager lists exactly the factory records, so the temporary home adds no user presets
    // that would shift the indices.
    ASSERT_EQ (presets.entries.size(), 13u);
    for (size_t i = 0; i < presets.entries.size(); ++i)
    {
        EXPECT_EQ (presets.entries[i].name, expectedPresets[i].name);
        EXPECT_TRUE (presets.entries[i].isFactory);
        EXPECT_EQ (presets.entries[i].factoryIndex, (int)i);
    }
}

TEST_F (FactoryPresets, EachLoadSetsTheWholeParameterSet)
{
    for (int i = 0; i < 13; ++i)
    {
        SCOPED_TRACE (expectedPresets[(size_t)i].name);
        // Without this a parameter that a preset does not list could pass with the value left by
        // the one before. Tape Wobble stores only mode, rate, depth and mix, yet its row expects
        // feedback 0 and voices 2, so the load has to bring those back itself.
        scramble();
        ASSERT_TRUE (presets.load (i));

        // The tolerance is relative above 1 and absolute below: 0.08 for a centre of 800, 0.0001
        // for a rate of 0.07.
        for (size_t p = 0; p < parameterOrder.size(); ++p)
            EXPECT_NEAR (real (parameterOrder[p]), expectedValues[(size_t)i][p],
                         1.0e-4f * std::max (1.0f, std::abs (expectedValues[(size_t)i][p])))
                << parameterOrder[p];

        EXPECT_EQ (real ("bypass"), 0.0f);
        EXPECT_EQ (presets.getCurrentName(), expectedPresets[(size_t)i].name);
        EXPECT_EQ (presets.currentIndex, i);
        EXPECT_FALSE (presets.isModified());
    }
}

TEST_F (FactoryPresets, SyncedPhaserSelectsTheHalfNote)
{
    // Index 10 counts from zero and is Synced Phaser. Its stored note is the number 14, so a
    // reordered list of note names would silently change the preset; this check ties the number to
    // the name.
    ASSERT_TRUE (presets.load (10));
    EXPECT_EQ (tovan::notes::names()[(int)real ("note")], "1/2");
    EXPECT_EQ (real ("sync"), 1.0f);
}

TEST_F (FactoryPresets, CategoriesAppearInOrderOfFirstUse)
{
    juce::StringArray headers;
    // An empty query lists everything, with header rows between the presets. The first four
    // presets already bring in the four categories, and later ones such as Fast Vibrato in Vocals
    // must not add a second header.
    for (const auto& row : presets.browse ({}))
        if (row.isHeader)
            headers.add (row.text);
    EXPECT_EQ (headers.joinIntoString (","), "Vocals,Guitar,Creative,Mix");
}

TEST_F (FactoryPresets, SearchFindsByNameCategoryAndDescription)
{
    // Tape Wobble, 11, matches through its description alone, Fast Vibrato, 12, also through its
    // name.
    EXPECT_EQ (presets.search ("vibrato"), (std::vector<int> { 11, 12 }));
    // Nearly all presets store a mix value, but only the two in the Mix category are found, so
    // parameter ids are not searched.
    EXPECT_EQ (presets.search ("mix"), (std::vector<int> { 3, 8 }));
    // Both words have to match, but not in the same field: "wide" is in the name and "guitar" is
    // the category.
    EXPECT_EQ (presets.search ("wide guitar"), (std::vector<int> { 1 }));
    EXPECT_EQ (presets.search ("WIDE"), (std::vector<int> { 0, 1 })); // "wider" in the first description
    // Being a factory preset is a flag on the entry and not text that a search can find.
    EXPECT_TRUE (presets.search ("factory").empty());
}

TEST_F (FactoryPresets, StepWrapsAroundThirteen)
{
    // Nothing has been loaded yet, so the first step forward lands on the first preset, not the
    // second.
    presets.step (1);
    EXPECT_EQ (presets.currentIndex, 0);
    presets.step (-1);
    EXPECT_EQ (presets.currentIndex, 12);
    presets.step (1);
    EXPECT_EQ (presets.currentIndex, 0);

    // Goes back to the initial state, from which a step backwards has to land on the last preset.
    presets.loadInit();
    presets.step (-1);
    EXPECT_EQ (presets.currentIndex, 12);
    EXPECT_EQ (presets.getCurrentName(), "Fast Vibrato");
}

} // namespace
} // namespace vorlan
