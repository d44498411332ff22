// The kept table of renders: every factory sound, the Init patch alone and as a chord
// of 16 notes, the full FM matrix with and without moving modulation, unison, every
// operator source, sync, ring, glide and the voicing shelf, each played through the
// processor from a fresh instance. The table holds the renders as the engine made them
// when it was written; a change meant to leave the sound alone (a faster render, a
// reordering) must match it within -120 dBFS on every sample. Each entry also keeps a
// checksum of its exact float values, so the report says which renders stayed bit for
// bit identical.
//
// The voice render runs on every vector path the processor has (four voices a vector, or
// eight with AVX2): each must match the table, and the paths must give the same samples bit
// for bit.
//
// To write the table anew after a change that is meant to alter the sound, run this
// program with VARN_WRITE_RENDER_TABLE=1 (it writes renders.vrt beside this file), and
// say in the commit why the sound changed.
#include "../MediaFixtures.h"
#include "processor/PluginProcessor.h"
#include "state/FactorySounds.h"
#include "support/AllocCounter.h"
#include "support/VectorPaths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <vector>

namespace
{
// A render is 24 blocks of 512 frames, and the release at 7680 is the first frame of block index
// 15. Keep kFrames a multiple of kBlock, because renderCase copies whole blocks into a buffer of
// exactly kFrames.
constexpr double kRate = 48000.0;
constexpr int kBlock = 512;
constexpr int kFrames = 12288;  // 256 ms
constexpr int kRelease = 7680;  // note off after 160 ms
// 2 * 2^22 is 2^23, so a value below 2 in size fits a signed 24-bit integer; 0.5 is stored as
// 2097152.
constexpr float kScale = 4194304.0f; // 2^22: stored as 24-bit integers, |x| < 2
// In table steps this is about 4.19, and the comparison adds one step for rounding, so a
// difference of 5 steps passes and 6 fails.
constexpr float kTolerance = 1.0e-6f; // -120 dBFS

juce::File tableFile()
{
    // The path leads into the source tree, so a newly written table replaces the kept one in
    // place.
    return juce::File (VARN_TEST_SOURCE_DIR).getChildFile ("processor/rendertable/renders.vrt");
}

// One key event. The sample counts from the start of the whole render, not of a block, and
// renderCase turns it into an offset within the block it falls in.
struct Note
{
    int sample, note;
    float velocity; // 0 = note off
};

// What a case's setUp gets to work with. It holds the processor by reference and lives only inside
// one renderCase call, so a setUp must not keep it.
struct Rig
{
    PALIXAudioProcessor& p;
    juce::File samples;
    // Set by a setUp that needs an input signal. renderCase reads it once setUp has returned, then
    // enables the input bus and feeds it two sines.
    bool sidechain = false;

    void set (const juce::String& id, float plain) { p.setParameterPlain (id, plain); }
    void choice (const juce::String& id, int index) { p.setParameterPlain (id, (float) index); }
};

// One render of the table. The table is compared by position and then by name, so moving,
// renaming, adding or removing a case means writing the table anew.
struct Case
{
    juce::String name;
    // Runs on a new processor before prepareToPlay, so the settings are in place when the
    // processor is prepared.
    std::function<void (Rig&)> setUp;
    std::vector<Note> notes;
};

// All keys go down at sample 0 and come up together at kRelease, which leaves 4608 frames (96 ms)
// of release in the render.
std::vector<Note> held (std::initializer_list<int> keys, float velocity = 0.8f)
{
    std::vector<Note> v;
    for (int k : keys)
        v.push_back ({ 0, k, velocity });
    for (int k : keys)
        v.push_back ({ kRelease, k, 0.0f });
    return v;
}

// Builds the assignment list as an array of objects, one per row, in the form
// setModAssignmentsFromVar takes. Each object is reference counted: the var made from the raw
// pointer takes it over, so nothing here deletes it.
juce::var modRows (std::initializer_list<std::tuple<int, const char*, double, bool>> rows)
{
    juce::Array<juce::var> list;
    for (const auto& [source, target, depth, bipolar] : rows)
    {
        auto* o = new juce::DynamicObject();
        o->setProperty ("modIdx", source);
        o->setProperty ("target", juce::String (target));
        o->setProperty ("depth", depth);
        o->setProperty ("bipolar", bipolar);
        list.add (juce::var (o));
    }
    return juce::var (list);
}

// All four operators sound and each is modulated by the other three, which makes 12 routes at
// 0.15. The loop leaves out an operator's route to itself, and self-modulation is set through its
// fb parameter instead. Coarse runs from 1 for A to 4 for D, so no two operators share a ratio.
void fullFmMatrix (Rig& r)
{
    const char letters[] = { 'A', 'B', 'C', 'D' };
    for (int k = 0; k < 4; ++k)
    {
        const juce::String L = juce::String::charToString (letters[k]);
        r.set ("out." + L, 0.25f);
        r.set ("op." + L + ".level", 0.8f);
        r.set ("op." + L + ".coarse", (float) (k + 1));
        r.set ("op." + L + ".fb", 0.1f);
        for (int j = 0; j < 4; ++j)
            if (j != k)
                r.set ("mod." + L + "." + juce::String::charToString (letters[j]), 0.15f);
    }
}

// Switches operator A to the given source and sets its output to 0.7, so the cases for different
// sources start from the same level.
void source (Rig& r, int src)
{
    r.choice ("op.A.src", src);
    r.set ("out.A", 0.7f);
}

// The factory sounds come first, in the order of the recipe list, so a new recipe also shifts the
// cases after it against the kept table.
std::vector<Case> cases()
{
    std::vector<Case> list;
    for (const auto& recipe : palix::factoryRecipes())
    {
        // The lambda runs long after this loop has ended, so it captures a pointer to the recipe
        // and not the loop's reference variable. The recipes themselves must outlive the list of
        // cases.
        const auto* rp = &recipe;
        list.push_back ({ "factory " + recipe.name,
                          [rp] (Rig& r)
                          {
                              r.p.applyFactoryRecipe (*rp);
                              r.p.prepareFxSlotResources();
                          },
                          held ({ recipe.note }) });
    }

    list.push_back ({ "init note", [] (Rig&) {}, held ({ 60 }) });
    list.push_back ({ "init chord of 16", [] (Rig&) {},
                      held ({ 36, 40, 43, 47, 48, 52, 55, 59, 60, 64, 67, 71, 72, 76, 79, 83 }) });
    list.push_back ({ "init chord of 4", [] (Rig&) {}, held ({ 60, 64, 67, 72 }, 0.6f) });
    list.push_back ({ "fm full matrix", fullFmMatrix, held ({ 48, 55, 60 }) });
    list.push_back ({ "fm full matrix modulated",
                      [] (Rig& r)
                      {
                          // Starts from the static matrix and lets one modulator, index 0, move
                          // six different kinds of target at once: a level, a matrix route, a pan,
                          // an output, a fine tuning and the global pitch.
                          fullFmMatrix (r);
                          r.set ("modparam.0.rate", 7.0f);
                          r.p.setModAssignmentsFromVar (modRows ({ { 0, "op.A.level", 0.3, true },
                                                                   { 0, "mod.B.A", 0.2, true },
                                                                   { 0, "op.C.pan", 0.5, true },
                                                                   { 0, "out.D", 0.2, true },
                                                                   { 0, "op.B.fine", 0.05, true },
                                                                   { 0, "global.pitch", 0.01, true } }));
                      },
                      held ({ 48, 60 }) });
    list.push_back ({ "unison saw 8",
                      [] (Rig& r)
                      {
                          r.set ("op.A.uni", 8.0f);
                          r.set ("op.A.det", 0.4f);
                          // Even with phaserand at its full 1.0 the render has to match the table,
                          // so whatever it varies must come out the same in every fresh processor.
                          r.set ("op.A.phaserand", 1.0f);
                          r.set ("op.A.width", 0.6f);
                      },
                      held ({ 45, 57 }) });

    // Every source on operator A.
    const char* colours[] = { "white", "pink", "brown", "blue" };
    // The parameter gets the index; the colour word only labels the case. The order of the words
    // must therefore follow the order of the parameter's choices.
    for (int c = 0; c < 4; ++c)
        list.push_back ({ juce::String ("source noise ") + colours[c],
                          [c] (Rig& r)
                          {
                              source (r, 1);
                              r.choice ("op.A.ncolour", c);
                          },
                          held ({ 60 }) });
    list.push_back ({ "source audio in",
                      [] (Rig& r)
                      {
                          r.sidechain = true;
                          source (r, 2);
                          r.set ("op.A.follow", 0.5f);
                      },
                      held ({ 60 }) });
    list.push_back ({ "source pluck", [] (Rig& r) { source (r, 3); }, held ({ 48, 60 }) });
    list.push_back ({ "source formant",
                      [] (Rig& r)
                      {
                          source (r, 4);
                          r.set ("op.A.vowel", 2.0f);
                      },
                      held ({ 48 }) });
    for (int s : { 5, 6 })
        list.push_back ({ s == 5 ? "source sample" : "source granular",
                          [s] (Rig& r)
                          {
                              const auto file = r.samples.getChildFile ("ramp.wav");
                              // The file is written again each time a case is set up, and before
                              // it is loaded, so a render never depends on an earlier case having
                              // left it there.
                              mediatest::writeRampWav (file, 12000, 2, 44100.0, 0.5f, 90);
                              r.p.loadOperatorSampleFile (0, file);
                              source (r, s);
                          },
                          held ({ 60, 67 }) });
    for (int t : { 0, 2, 6 })
        list.push_back ({ "source wavetable " + juce::String (t),
                          [t] (Rig& r)
                          {
                              source (r, 7);
                              r.choice ("op.A.wttable", t);
                              r.set ("op.A.wtpos", 0.4f);
                              r.set ("op.A.wtwarp", 0.3f);
                              // The mode follows from the table number: tables 0, 2 and 6 get
                              // modes 0, 2 and 2.
                              r.choice ("op.A.wtmode", t % 4);
                          },
                          held ({ 48, 55 }) });

    list.push_back ({ "sync and ring",
                      [] (Rig& r)
                      {
                          // A's own output is zero while its level stays at 0.5, so what is heard
                          // comes from B, which is synced, and C, which is ring modulated.
                          r.set ("out.A", 0.0f);
                          r.set ("op.A.level", 0.5f);
                          r.set ("out.B", 0.6f);
                          r.set ("op.B.coarse", 3.0f);
                          r.choice ("op.B.sync", 1);
                          r.set ("out.C", 0.4f);
                          r.set ("op.C.coarse", 2.0f);
                          r.choice ("op.C.ring", 1);
                          r.set ("op.C.ringmix", 0.7f);
                      },
                      held ({ 48, 60 }) });
    list.push_back ({ "mono glide",
                      [] (Rig& r)
                      {
                          // The notes overlap on purpose: 60 starts at 3000 while 48 is still
                          // down, and 48 comes up at 5000 while 60 is held. The render thus covers
                          // both the glide to a new key and the release of a key that is no longer
                          // the newest.
                          r.p.setParameterPlain ("voice.mode", 1.0f);
                          r.set ("voice.glide", 0.05f);
                          r.set ("out.B", 0.3f);
                          r.set ("op.B.coarse", 2.0f);
                      },
                      { { 0, 48, 0.8f }, { 3000, 60, 0.8f }, { 5000, 48, 0.0f }, { kRelease, 60, 0.0f } } });
    list.push_back ({ "voicing shelf and drift",
                      [] (Rig& r)
                      {
                          r.set ("voicing.on", 1.0f);
                          r.set ("voicing.analog", 1.0f);
                          r.set ("voicing.detune", 0.6f);
                          r.set ("voicing.cutoff", 0.8f);
                          r.set ("voicing.drift", 0.7f);
                          r.set ("voicing.env", 0.5f);
                          r.set ("voicing.fm", 0.5f);
                          r.set ("out.B", 0.3f);
                          r.set ("mod.B.A", 0.3f);
                      },
                      held ({ 48, 52, 55, 59 }) });
    // Operator A gets curves of both signs and B a sustain of zero, so B's envelope decays to
    // nothing while its key is still down.
    list.push_back ({ "curved envelopes",
                      [] (Rig& r)
                      {
                          r.set ("env.A.amp.attack", 0.03f);
                          r.set ("env.A.amp.decay", 0.05f);
                          r.set ("env.A.amp.sustain", 0.4f);
                          r.set ("env.A.amp.release", 0.04f);
                          r.set ("env.A.amp.acurve", 0.7f);
                          r.set ("env.A.amp.dcurve", -0.6f);
                          r.set ("env.A.amp.rcurve", 0.5f);
                          r.set ("out.B", 0.3f);
                          r.set ("env.B.amp.attack", 0.02f);
                          r.set ("env.B.amp.sustain", 0.0f);
                          r.set ("env.B.amp.decay", 0.08f);
                      },
                      held ({ 57, 64 }) });
    return list;
}

// One case from a fresh processor, in blocks of 512 with the notes at their samples;
// `allocations` counts what the audio callback allocated after its first block.
juce::AudioBuffer<float> renderCase (const Case& c, const juce::File& samples, size_t* allocations = nullptr)
{
    // The order below matters: first the case's settings, then the input bus, then prepareToPlay,
    // and only then the channel count and the blocks. A new processor for each call keeps one
    // render from colouring the next.
    PALIXAudioProcessor p;
    Rig rig { p, samples };
    c.setUp (rig);
    if (rig.sidechain)
        p.getBus (true, 0)->enable (true);
    p.setRateAndBufferSizeDetails (kRate, kBlock);
    p.prepareToPlay (kRate, kBlock);

    // processBlock reads its input from and writes its output to the same buffer, so it needs as
    // many channels as the larger side. Two is the least, because the sines and the copy to the
    // result use channels 0 and 1.
    const int channels = juce::jmax (2, p.getTotalNumInputChannels(), p.getTotalNumOutputChannels());
    juce::AudioBuffer<float> out (2, kFrames), io (channels, kBlock);
    juce::MidiBuffer midi;
    for (int pos = 0; pos < kFrames; pos += kBlock)
    {
        // The buffer still holds the last block's output, which would otherwise go back in as
        // input.
        io.clear();
        if (rig.sidechain)
            for (int i = 0; i < kBlock; ++i)
            {
                // Time is taken from the position in the whole render, so the sines run on without
                // a jump at block borders. The two channels get different pitches and levels, so a
                // swap or a mix of them shows.
                const double t = (double) (pos + i) / kRate;
                io.setSample (0, i, (float) (0.5 * std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * t)));
                io.setSample (1, i, (float) (0.3 * std::sin (2.0 * juce::MathConstants<double>::pi * 331.0 * t)));
            }
        midi.clear();
        // The range is half open, so an event falls into exactly one block: sample 3000 goes into
        // the block at 2560 with offset 440, and 7680 opens its block at offset 0. Events at one
        // sample keep the order they have in the case.
        for (const auto& e : c.notes)
            if (e.sample >= pos && e.sample < pos + kBlock)
                midi.addEvent (e.velocity > 0.0f ? juce::MidiMessage::noteOn (1, e.note, e.velocity)
                                                 : juce::MidiMessage::noteOff (1, e.note),
                               e.sample - pos);
        {
            // The scope encloses the processBlock call and nothing else that allocates, and its
            // count has to be read before it closes.
            varn::test::AllocationScope scope;
            p.processBlock (io, midi);
            if (allocations != nullptr && pos > 0)
                *allocations += scope.count();
        }
        for (int ch = 0; ch < 2; ++ch)
            out.copyFrom (ch, pos, io, ch, 0, kBlock);
    }
    p.releaseResources();
    return out;
}

// FNV-1a over the values (a negative zero counts as zero).
uint64_t checksum (const juce::AudioBuffer<float>& b)
{
    uint64_t h = 1469598103934665603ull;
    for (int ch = 0; ch < b.getNumChannels(); ++ch)
        for (int i = 0; i < b.getNumSamples(); ++i)
        {
            float v = b.getSample (ch, i);
            // The two zeros compare equal but differ in their sign bit, so without this a mere
            // change of sign on silence would alter the checksum.
            if (v == 0.0f)
                v = 0.0f;
            uint32_t bits;
            std::memcpy (&bits, &v, sizeof bits);
            // The bytes are taken by shifting, lowest first, so the sum does not depend on the
            // byte order of the machine.
            for (int k = 0; k < 4; ++k)
            {
                h ^= (bits >> (8 * k)) & 0xFFu;
                h *= 1099511628211ull;
            }
        }
    return h;
}

// A render in two forms: the checksum shows whether anything changed at all, and the integers show
// by how much.
struct Entry
{
    juce::String name;
    uint64_t sum = 0;
    std::vector<int32_t> samples; // channel 0 then channel 1, each value * 2^22
};

int32_t quantise (float x)
{
    // The limit comes after scaling and keeps the result within 24 bits, because writeTable stores
    // only the low three bytes. Values of 2 or more in size are held at the largest integer.
    return (int32_t) std::lround (juce::jlimit (-8388607.0f, 8388607.0f, x * kScale));
}

// Layout before compression: an 8-byte mark, the number of entries, then for each its name, its
// 64-bit sum, its sample count and three bytes a sample, lowest first. readTable takes the fields
// in the same order, so change both together.
void writeTable (const std::vector<Entry>& entries, const juce::File& file)
{
    juce::MemoryOutputStream raw;
    // Seven characters and the closing null make the 8 bytes, so the reader can compare the mark
    // as a plain string.
    raw.write ("VARNRT1", 8);
    raw.writeInt ((int) entries.size());
    for (const auto& e : entries)
    {
        raw.writeString (e.name);
        raw.writeInt64 ((juce::int64) e.sum);
        raw.writeInt ((int) e.samples.size());
        for (int32_t v : e.samples)
        {
            const auto u = (uint32_t) v;
            raw.writeByte ((char) (u & 0xFF));
            raw.writeByte ((char) ((u >> 8) & 0xFF));
            raw.writeByte ((char) ((u >> 16) & 0xFF));
        }
    }
    // A FileOutputStream goes on at the end of an existing file, so the old table has to go first.
    file.deleteFile();
    juce::FileOutputStream fileOut (file);
    // Declared after the file stream and so destroyed before it: the compressor writes out its
    // last data on destruction and needs the file still open.
    juce::GZIPCompressorOutputStream zipped (fileOut, 9);
    zipped.write (raw.getData(), raw.getDataSize());
}

// Returns false for a file that cannot be opened, a wrong mark, an impossible sample count or too
// few entries. It appends to `entries` and compares their total with the stored count, so the
// caller must pass an empty vector.
bool readTable (const juce::File& file, std::vector<Entry>& entries)
{
    juce::FileInputStream fileIn (file);
    if (! fileIn.openedOk())
        return false;
    juce::GZIPDecompressorInputStream in (fileIn);
    char magic[8] {};
    if (in.read (magic, 8) != 8 || juce::String (magic) != "VARNRT1")
        return false;
    const int count = in.readInt();
    for (int n = 0; n < count && ! in.isExhausted(); ++n)
    {
        Entry e;
        e.name = in.readString();
        e.sum = (uint64_t) in.readInt64();
        const int size = in.readInt();
        // A render holds 2 * 12288 = 24576 values, half of this bound. The check keeps a damaged
        // count from asking for a huge allocation.
        if (size < 0 || size > 4 * kFrames)
            return false;
        e.samples.resize ((size_t) size);
        for (auto& v : e.samples)
        {
            uint8_t b[3];
            in.read (b, 3);
            uint32_t u = (uint32_t) b[0] | ((uint32_t) b[1] << 8) | ((uint32_t) b[2] << 16);
            // Bit 23 is the sign of the stored value, so it is spread into the top byte: -2 is
            // kept as FE FF FF, read as 0x00FFFFFE and becomes 0xFFFFFFFE, which is -2 again.
            if ((u & 0x800000u) != 0)
                u |= 0xFF000000u;
            v = (int32_t) u;
        }
        entries.push_back (std::move (e));
    }
    return (int) entries.size() == count;
}

Entry entryOf (const juce::String& name, const juce::AudioBuffer<float>& b)
{
    // The sum is taken from the floats before rounding, so it also catches changes too small for
    // the integers to show.
    Entry e { name, checksum (b), {} };
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < b.getNumSamples(); ++i)
            e.samples.push_back (quantise (b.getSample (ch, i)));
    return e;
}

class RenderTable : public mediatest::UserFolders
{
protected:
    RenderTable() : UserFolders ("varn-rendertable-") {}
};

class RenderTableOnPath : public RenderTable, public ::testing::WithParamInterface<palix::simd::Path>
{
};
} // namespace

TEST_P (RenderTableOnPath, RendersMatchTheKeptTable)
{
    // Holds the processor to one path for the rest of the test, so it must exist before the first
    // render.
    varn::test::VectorPathScope path (GetParam());
    if (! path.isTaken())
        GTEST_SKIP() << "the processor cannot take the " << palix::simd::nameOf (GetParam()) << " path";
    const auto list = cases();
    std::vector<Entry> now;
    for (const auto& c : list)
    {
        size_t allocations = 0;
        now.push_back (entryOf (c.name, renderCase (c, samples, &allocations)));
        EXPECT_EQ (allocations, 0u) << c.name << ": the audio callback allocated";
    }

    // The renders come first, so a writing run still checks for allocations. It compares nothing:
    // every path that gets this far ends as skipped.
    if (const char* w = std::getenv ("VARN_WRITE_RENDER_TABLE"); w != nullptr && std::string (w) == "1")
    {
        // The baseline path writes the table; the others are held to it.
        if (GetParam() != palix::simd::Path::sse2)
            GTEST_SKIP() << "the table is written from the sse2 path";
        writeTable (now, tableFile());
        GTEST_SKIP() << "wrote " << now.size() << " renders to " << tableFile().getFullPathName();
    }

    std::vector<Entry> kept;
    ASSERT_TRUE (readTable (tableFile(), kept)) << "cannot read " << tableFile().getFullPathName();
    ASSERT_EQ (kept.size(), now.size());

    int exact = 0;
    for (size_t n = 0; n < now.size(); ++n)
    {
        const auto& a = now[n];
        const auto& b = kept[n];
        SCOPED_TRACE (a.name);
        ASSERT_EQ (a.name, b.name);
        ASSERT_EQ (a.samples.size(), b.samples.size());
        int32_t worst = 0;
        // Counts through both channels in turn: value 12300 is frame 12 of channel 1.
        size_t at = 0;
        // Both values lie within 24 bits, so the difference cannot overflow.
        for (size_t i = 0; i < a.samples.size(); ++i)
            if (const int32_t d = std::abs (a.samples[i] - b.samples[i]); d > worst)
            {
                worst = d;
                at = i;
            }
        // Both sides are rounded to 2^-22: allow one step of rounding on top of the tolerance.
        EXPECT_LE ((float) worst / kScale, kTolerance + 1.0f / kScale)
            << "differs by " << juce::Decibels::gainToDecibels ((float) worst / kScale) << " dBFS at value " << at;
        // A differing sum alone is no failure; it only lowers the count of exact renders and
        // prints a line. The -200 floor is what that line shows when the floats differ but the
        // rounded values do not.
        exact += a.sum == b.sum ? 1 : 0;
        if (a.sum != b.sum)
            std::printf ("render \"%s\": within %.1f dBFS, not bit for bit\n", a.name.toRawUTF8(),
                         juce::Decibels::gainToDecibels ((float) worst / kScale, -200.0f));
    }
    std::printf ("%d of %d renders bit for bit identical to the kept table\n", exact, (int) now.size());
}

// Runs over all paths, not just the available ones, so a path this machine lacks appears in the
// report as skipped. The names become part of the test names.
INSTANTIATE_TEST_SUITE_P (VectorPaths, RenderTableOnPath, ::testing::ValuesIn (varn::test::allVectorPaths()),
                          [] (const auto& pathInfo) { return std::string (palix::simd::nameOf (pathInfo.param)); });

// Each case as kept, and as a chord of eight notes on each of its notes (the widest lanes
// then fill), rendered on every path the processor has: the same samples bit for bit.
TEST_F (RenderTable, EveryVectorPathRendersTheSameSamples)
{
    const auto paths = varn::test::availableVectorPaths();
    if (paths.size() < 2)
        GTEST_SKIP() << "the processor has only the baseline path";
    auto list = cases();
    // The count is fixed before the loop because the loop appends to the same list; otherwise the
    // chords would be turned into chords again without end.
    const size_t kept = list.size();
    for (size_t n = 0; n < kept; ++n)
    {
        Case chord = list[n];
        chord.name += " as chords";
        chord.notes.clear();
        // Note-offs get the same intervals as note-ons, so each added key is also released. Keys
        // can coincide: 60 + 4 and 64 + 0 put 64 in twice at the same sample.
        for (const auto& e : list[n].notes)
            for (int interval : { 0, 4, 7, 12, 16, 19, 24, 28 })
                chord.notes.push_back ({ e.sample, e.note + interval, e.velocity });
        list.push_back (chord);
    }
    std::vector<std::vector<uint64_t>> sums;
    for (auto p : paths)
    {
        // The scope ends with each turn, so one path is given back before the next is taken.
        varn::test::VectorPathScope scope (p);
        sums.emplace_back();
        for (const auto& c : list)
            sums.back().push_back (checksum (renderCase (c, samples)));
    }
    // The checksums are compared with the first path only; if each equals that one, they all equal
    // one another.
    for (size_t n = 0; n < list.size(); ++n)
        for (size_t p = 1; p < paths.size(); ++p)
            EXPECT_EQ (sums[p][n], sums[0][n]) << list[n].name << ": " << palix::simd::nameOf (paths[p]) << " differs from "
                                               << palix::simd::nameOf (paths[0]);
}

TEST_F (RenderTable, RendersRepeatExactly)
{
    // The table is only worth keeping if a render does not depend on anything but its case.
    const auto list = cases();
    // These names must match the ones in cases() letter for letter, since a render happens only on
    // a match.
    for (const char* name : { "factory Evolving FM Pad", "source granular", "voicing shelf and drift" })
        for (const auto& c : list)
            if (c.name == name)
            {
                SCOPED_TRACE (name);
                // Two processors, one after the other in the same process: a random seed or static
                // state carried over from the first would make the second differ.
                EXPECT_EQ (checksum (renderCase (c, samples)), checksum (renderCase (c, samples)));
            }
}
