/*
 * Moves whole WAV files between disk and memory. readWav validates the header's values before it
 * sizes a buffer and fills it in one read. writeWavAtomically checks the destination, writes
 * 32-bit float audio to a temporary file through writeTo, and only then replaces the target.
 * Failures reach the caller as HostError; writeTo itself reports them as false.
 */
#include "WavFiles.h"

#include "HostError.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace tovan::host
{
namespace
{
constexpr int kFloatBits = 32;
// AudioBuffer counts samples in int while readers report 64-bit lengths, so longer files are
// refused before the cast in readWav.
constexpr juce::int64 kMaxSamples = std::numeric_limits<int>::max();

bool writeTo (const juce::File& file, const WavAudio& audio)
{
    std::unique_ptr<juce::OutputStream> stream = file.createOutputStream();
    if (stream == nullptr)
        return false;

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (
        stream.get(), audio.sampleRate, static_cast<unsigned int> (audio.samples.getNumChannels()), kFloatBits, {}, 0));
    if (writer == nullptr)
        return false;
    // Released only after the writer is known to exist: on failure the unique_ptr still has to
    // delete the stream, and on success keeping it would delete the stream twice.
    stream.release(); // the writer owns the stream now

    // The writer is destroyed on return, which closes the stream before the caller moves the file.
    return writer->writeFromAudioSampleBuffer (audio.samples, 0, audio.samples.getNumSamples()) && writer->flush();
}
} // namespace

WavAudio readWav (const juce::File& file)
{
    if (!file.existsAsFile())
        throw HostError ("no such file: " + file.getFullPathName());

    juce::WavAudioFormat wav;
    // The reader takes over the released stream; passing true has JUCE delete it when no reader
    // can be made.
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
    if (reader == nullptr || reader->numChannels == 0 || reader->sampleRate <= 0.0)
        throw HostError ("not a readable WAV file: " + file.getFullPathName());
    if (reader->lengthInSamples <= 0 || reader->lengthInSamples > kMaxSamples)
        throw HostError ("the WAV file holds no usable audio: " + file.getFullPathName());

    WavAudio audio;
    audio.sampleRate = reader->sampleRate;
    audio.samples.setSize (static_cast<int> (reader->numChannels), static_cast<int> (reader->lengthInSamples));
    if (!reader->read (&audio.samples, 0, audio.samples.getNumSamples(), 0, true, true))
        throw HostError ("cannot read the audio of " + file.getFullPathName());
    return audio;
}

// An existing file at the path passes, since writing is meant to replace it.
void checkOutputPlace (const juce::File& file)
{
    if (!file.getParentDirectory().isDirectory())
        throw HostError ("no such folder for the output: " + file.getParentDirectory().getFullPathName());
    if (file.isDirectory())
        throw HostError ("the output is a folder: " + file.getFullPathName());
}

void writeWavAtomically (const juce::File& file, const WavAudio& audio)
{
    // Comes first because the temporary file is created in the same folder as the target.
    checkOutputPlace (file);

    // Its destructor deletes the temporary file, so a failed write leaves the old target as it was
    // and no partial file beside it.
    juce::TemporaryFile temporary (file, juce::TemporaryFile::useHiddenFile);
    if (!writeTo (temporary.getFile(), audio))
        throw HostError ("cannot write " + file.getFullPathName());
    if (!temporary.overwriteTargetFileWithTemporary())
        throw HostError ("cannot move the output into place: " + file.getFullPathName());
}
} // namespace tovan::host
