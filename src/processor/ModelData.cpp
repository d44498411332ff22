// The sound data the engine plays that are not host parameters: operator spectra,
// modulation curves and rows, and the voicing table, with their var forms.
#include "processor/ModelData.h"
#include "processor/PluginProcessor.h"
#include "processor/ScopedLockOrTry.h"

#include <cmath>

namespace
{
    constexpr int maxPartials = palix::HarmonicTable::maxPartials;

    float finiteOrZero (float v) noexcept { return std::isfinite (v) ? v : 0.0f; }

    juce::var makeObject() { return juce::var (new juce::DynamicObject()); }

    // Builds the full default table to read one cell, which suits single edits; setVoicingTable
    // builds it once for all cells.
    float defaultVoicingValue (int cell) noexcept
    {
        float table[palix::voicingTableSize];
        palix::makeDefaultVoicingTable (table);
        return table[juce::jlimit (0, palix::voicingTableSize - 1, cell)];
    }

    // Non-finite values become the cell's default; then [-1, 1] in steps of 0.001.
    float sanitiseVoicingValue (float v, float cellDefault) noexcept
    {
        if (! std::isfinite (v))
            v = cellDefault;
        // The limits come before the rounding: 1.7 becomes 1.0, and 0.1234 becomes 123.4, rounds
        // to 123 and ends as 0.123.
        v = juce::jlimit (-1.0f, 1.0f, v);
        return (float) (std::round ((double) v * 1000.0) * 0.001);
    }

    // Non-finite values would poison every mip level: they are played as 0.
    PALIXAudioProcessor::OperatorSpectrum sanitisedSpectrum (const std::vector<float>& amps,
                                                             const std::vector<float>& phases) noexcept
    {
        PALIXAudioProcessor::OperatorSpectrum s;
        // At least one partial even for an empty list, and at most maxPartials; further input is
        // ignored.
        s.numPartials = juce::jlimit (1, maxPartials, (int) amps.size());
        for (int i = 0; i < s.numPartials && i < (int) amps.size(); ++i)
        {
            s.amps[i] = finiteOrZero (amps[(size_t) i]);
            // A phase list shorter than the amplitudes is accepted: the missing phases keep the
            // value a new OperatorSpectrum has.
            if (i < (int) phases.size())
                s.phases[i] = finiteOrZero (phases[(size_t) i]);
        }
        return s;
    }

    bool sameSpectrum (const PALIXAudioProcessor::OperatorSpectrum& a, const PALIXAudioProcessor::OperatorSpectrum& b) noexcept
    {
        // Compares the full arrays, not just the first numPartials entries, because
        // spectrumTableEdit copies them in full. A NaN would never compare equal, which is one
        // more reason to sanitise first.
        return a.numPartials == b.numPartials && std::equal (std::begin (a.amps), std::end (a.amps), std::begin (b.amps))
               && std::equal (std::begin (a.phases), std::end (a.phases), std::begin (b.phases));
    }
} // namespace

// The returned edit holds a reference to the spectrum, not a copy, so it must run while the
// caller's spectrum is still alive.
PALIXAudioProcessor::OperatorTableEdit PALIXAudioProcessor::spectrumTableEdit (const OperatorSpectrum& spectrum) const
{
    // Before a sample rate has been set, the tables are built for 44100.
    const float rate = getSampleRate() > 0.0 ? (float) getSampleRate() : 44100.0f;
    return [&spectrum, rate] (palix::HarmonicTable& table)
    {
        table.numPartials = spectrum.numPartials;
        std::copy (std::begin (spectrum.amps), std::end (spectrum.amps), std::begin (table.amps));
        std::copy (std::begin (spectrum.phases), std::end (spectrum.phases), std::begin (table.phases));
        // The active partials and the mip levels are derived from the data just copied, so these
        // calls come after the copies.
        table.updateActivePartials();
        table.buildMips (rate);
    };
}

//==============================================================================
void PALIXAudioProcessor::initialiseModelData()
{
    for (auto& op : opTableRetiredAt)
        op.fill (-1.0e9);
    for (auto& op : opTableRetiredBlock)
        op.fill (0);
    for (auto& op : opTableRetiredInBlock)
        op.fill (false);
    for (int op = 0; op < 4; ++op)
    {
        pullOperatorSpectrum (op);
        refreshOperatorWaveName (op);
    }

    // The response curves start as the identity line; the MOD shapes start empty, as the
    // generators do.
    const palix::CurvePoint line[2] = { { 0.0f, 0.0f, 0.0f }, { 1.0f, 1.0f, 0.0f } };
    // Curves 0 to 3 belong to the MOD generators, so the response curves start at index 4. Only
    // the copies that getModCurvePoints reads are filled here.
    for (int c = 4; c < numModCurves; ++c)
    {
        auto& copy = modCurveCopies[(size_t) c];
        copy.points[0] = line[0];
        copy.points[1] = line[1];
        copy.count = 2;
    }

    // The bands get their defaults before pushAllEqBands runs, so that call finds them filled.
    for (auto& bands : fxEqBands)
        bands = palix::EqBands::defaults();
    pushAllEqBands();
    pushAllDynCurves();
    pushAllGaterPatterns();
    pushAllResonatorModels();
}

void PALIXAudioProcessor::markPatchDirty() noexcept
{
    // The counter allows nested suppression: edits count again once each scope that raised it has
    // lowered it.
    if (editSuppressDepth.load() <= 0)
        patchDirty.store (true);
}

//==============================================================================
bool PALIXAudioProcessor::setOperatorSpectrum (int op, const std::vector<float>& amps, const std::vector<float>& phases,
                                               bool blocking)
{
    if (op < 0 || op >= 4)
        return false;

    const auto spectrum = sanitisedSpectrum (amps, phases);

    const palix::ScopedLockOrTry hold (harmonicLock, blocking);
    if (! hold.isLocked())
        return false;

    // An equal spectrum skips the costly rebuild but still marks the patch as edited and reports
    // success.
    if (sameSpectrum (opSpectra[(size_t) op], spectrum))
    {
        markPatchDirty();
        return true;
    }

    const bool done = editOperatorBuffer (op, blocking, spectrumTableEdit (spectrum));

    if (done)
    {
        // -1.0e9 stands for "nothing pending"; getOperatorSpectrumPendingSince also returns it for
        // an invalid operator.
        opSpectrumPendingSince[(size_t) op] = -1.0e9;
        markPatchDirty();
    }
    else
    {
        // The edit did not go through: the time is noted so that the wait can be measured, and the
        // patch stays unmarked. Each further failure moves the time forward.
        opSpectrumPendingSince[(size_t) op] = operatorClockMs();
    }
    return done;
}

// Unlike setOperatorSpectrum, this accepts the spectrum for any valid operator even when its
// buffer cannot be edited yet. It waits for harmonicLock, but does not ask editOperatorBuffer to
// block.
bool PALIXAudioProcessor::handOverOperatorSpectrum (int op, const std::vector<float>& amps, const std::vector<float>& phases)
{
    if (op < 0 || op >= 4)
        return false;

    const auto spectrum = sanitisedSpectrum (amps, phases);
    const juce::ScopedLock lock (harmonicLock);
    auto& stored = opSpectra[(size_t) op];
    if (! sameSpectrum (stored, spectrum))
    {
        if (! editOperatorBuffer (op, false, spectrumTableEdit (spectrum)))
        {
            // The buffer still rests: the model takes the spectrum now, the tick publishes it.
            stored = spectrum;
            // The cached partials belong to the former spectrum, so they are reset along with it.
            opPartialCache[(size_t) op].fill (-1.0f);
            opSpectrumUnpublished[(size_t) op] = true;
        }
        // Cleared in both cases, since the model now holds the new spectrum; what may remain open
        // is tracked by opSpectrumUnpublished.
        opSpectrumPendingSince[(size_t) op] = -1.0e9;
    }
    markPatchDirty();
    return true;
}

bool PALIXAudioProcessor::isOperatorSpectrumUnpublished (int op) const noexcept
{
    if (op < 0 || op >= 4)
        return false;
    const juce::ScopedLock lock (harmonicLock);
    return opSpectrumUnpublished[(size_t) op];
}

// Returns a copy made under the lock, so the caller sees amplitudes and phases from one edit and
// can use them without locking.
PALIXAudioProcessor::OperatorSpectrum PALIXAudioProcessor::getOperatorSpectrum (int op) const
{
    if (op < 0 || op >= 4)
        return {};
    const juce::ScopedLock lock (harmonicLock);
    return opSpectra[(size_t) op];
}

double PALIXAudioProcessor::getOperatorSpectrumPendingSince (int op) const noexcept
{
    if (op < 0 || op >= 4)
        return -1.0e9;
    const juce::ScopedLock lock (harmonicLock);
    return opSpectrumPendingSince[(size_t) op];
}

juce::var PALIXAudioProcessor::operatorSpectrumToVar (int op) const
{
    auto result = makeObject();
    // An invalid operator gives an empty object rather than a void var, so callers can read
    // properties from the result either way.
    if (op < 0 || op >= 4)
        return result;

    // Works from a copy, so harmonicLock is not held while the arrays are allocated and filled.
    const auto spectrum = getOperatorSpectrum (op);
    juce::Array<juce::var> amps, phases;
    for (int i = 0; i < spectrum.numPartials; ++i)
    {
        amps.add ((double) spectrum.amps[i]);
        phases.add ((double) spectrum.phases[i]);
    }
    auto* o = result.getDynamicObject();
    o->setProperty ("op", op);
    o->setProperty ("numPartials", spectrum.numPartials);
    o->setProperty ("amps", amps);
    o->setProperty ("phases", phases);
    return result;
}

//==============================================================================
int PALIXAudioProcessor::getModCurvePoints (int curve, palix::CurvePoint* out16) const
{
    if (curve < 0 || curve >= numModCurves || out16 == nullptr)
        return 0;
    const juce::SpinLock::ScopedLockType lock (modelLock);
    const auto& copy = modCurveCopies[(size_t) curve];
    const int n = juce::jlimit (0, palix::ModCurve::kMaxPoints, copy.count);
    std::copy (copy.points.begin(), copy.points.begin() + n, out16);
    return n;
}

// Takes three floats per point: x, y and curve. Passing markDirty as false changes the curve
// without counting it as a patch edit.
void PALIXAudioProcessor::setModCurvePoints (int curve, const std::vector<float>& flat, bool markDirty)
{
    if (curve < 0 || curve >= numModCurves)
        return;

    CurveCopy copy;
    // Whole division drops an incomplete last point: 8 floats make 2 points. Points beyond
    // kMaxPoints are ignored.
    copy.count = juce::jmin ((int) (flat.size() / 3), palix::ModCurve::kMaxPoints);
    for (int i = 0; i < copy.count; ++i)
        copy.points[(size_t) i] = { finiteOrZero (flat[(size_t) (3 * i)]), finiteOrZero (flat[(size_t) (3 * i + 1)]),
                                    finiteOrZero (flat[(size_t) (3 * i + 2)]) };

    // Index 3 is the last generator and index 4 maps to modCurves[0]. The playing object gets the
    // points here, and the copy for readers follows below.
    if (curve < 4)
        modGenerators[(size_t) curve].setPoints (copy.points.data(), copy.count);
    else
        modCurves[(size_t) (curve - 4)].setPoints (copy.points.data(), copy.count);

    {
        // The copy is prepared outside the lock, so the spin lock is held only for one assignment.
        const juce::SpinLock::ScopedLockType lock (modelLock);
        modCurveCopies[(size_t) curve] = copy;
    }

    if (markDirty)
        markPatchDirty();
}

// The "flat" list has the layout setModCurvePoints takes: the identity line gives 0, 0, 0, 1, 1, 0
// with a count of 2.
juce::var PALIXAudioProcessor::modCurveToVar (int curve) const
{
    auto result = makeObject();
    if (curve < 0 || curve >= numModCurves)
        return result;

    palix::CurvePoint points[palix::ModCurve::kMaxPoints];
    const int n = getModCurvePoints (curve, points);
    juce::Array<juce::var> flat;
    for (int i = 0; i < n; ++i)
    {
        flat.add ((double) points[i].x);
        flat.add ((double) points[i].y);
        flat.add ((double) points[i].curve);
    }
    auto* o = result.getDynamicObject();
    o->setProperty ("mod", curve);
    o->setProperty ("count", n);
    o->setProperty ("flat", flat);
    return result;
}

//==============================================================================
juce::var PALIXAudioProcessor::modAssignmentsToVar() const
{
    juce::Array<juce::var> list;
    for (const auto& row : modRoutes.copyRows())
    {
        auto item = makeObject();
        auto* o = item.getDynamicObject();
        o->setProperty ("modIdx", (int) row.source);
        o->setProperty ("target", row.target);
        o->setProperty ("depth", (double) row.depth);
        o->setProperty ("bipolar", row.bipolar != 0);
        // Written only for muted rows; setModAssignmentsFromVar reads a missing "mute" as false.
        if (row.muted != 0)
            o->setProperty ("mute", true);
        list.add (item);
    }
    return list;
}

// A value that is not an array returns false and leaves the current rows in place. An empty array
// is valid and removes all rows.
bool PALIXAudioProcessor::setModAssignmentsFromVar (const juce::var& rows)
{
    const auto* list = rows.getArray();
    if (list == nullptr)
        return false;

    std::vector<palix::ModRow> parsed;
    parsed.reserve ((size_t) juce::jmin (list->size(), palix::ModRouteBank::kMaxRows));
    for (const auto& item : *list)
    {
        // The limit counts accepted rows, so skipped entries do not use up room.
        if ((int) parsed.size() >= palix::ModRouteBank::kMaxRows)
            break;
        const auto* o = item.getDynamicObject();
        if (o == nullptr)
            continue;

        // A source outside the 32 would index past the engine's source frame.
        const int source = (int) o->getProperty ("modIdx");
        if (source < 0 || source >= palix::modsrc::count)
            continue;

        palix::ModRow row;
        row.target = o->getProperty ("target").toString();
        // The target name is resolved to its destination once, here. Rows with an unknown target
        // are dropped, so no negative destination is published from this call.
        row.destination = palix::modDestinationOf (row.target);
        if (row.destination < 0)
            continue;
        row.source = (uint32_t) source;
        row.depth = (float) palix::numberOf (o->getProperty ("depth"));
        row.bipolar = (uint8_t) ((bool) o->getProperty ("bipolar") ? 1 : 0);
        row.muted = (uint8_t) ((bool) o->getProperty ("mute") ? 1 : 0);
        parsed.push_back (std::move (row));
    }

    // The list is complete before it is handed over, and it replaces the former rows as a whole.
    modRoutes.publish (std::move (parsed));
    markPatchDirty();
    return true;
}

//==============================================================================
void PALIXAudioProcessor::setVoicingTable (const float* values64)
{
    if (values64 == nullptr)
        return;
    float defaults[palix::voicingTableSize];
    palix::makeDefaultVoicingTable (defaults);
    for (int i = 0; i < palix::voicingTableSize; ++i)
        voicingTable[(size_t) i].store (sanitiseVoicingValue (values64[i], defaults[i]));
    markPatchDirty();
}

void PALIXAudioProcessor::getVoicingTable (float* out64) const
{
    if (out64 == nullptr)
        return;
    palix::makeDefaultVoicingTable (out64);
    for (int i = 0; i < palix::voicingTableSize; ++i)
        out64[i] = voicingTable[(size_t) i].load();
}

float PALIXAudioProcessor::getVoicingValue (int slot, int lane) const noexcept
{
    if (slot < 0 || slot >= 16 || lane < 0 || lane >= 4)
        return 0.0f;
    // Four lanes lie side by side for each slot: slot 2, lane 3 is cell 2 * 4 + 3 = 11.
    return voicingTable[(size_t) (slot * 4 + lane)].load();
}

void PALIXAudioProcessor::setVoicingValue (int slot, int lane, float value)
{
    if (slot < 0 || slot >= 16 || lane < 0 || lane >= 4)
        return;
    const int cell = slot * 4 + lane;
    // The default is needed only when the value is not finite; a finite one is limited and
    // rounded.
    voicingTable[(size_t) cell].store (sanitiseVoicingValue (value, defaultVoicingValue (cell)));
    markPatchDirty();
}

bool PALIXAudioProcessor::isAnalogVoicingActive() const noexcept
{
    const auto* on = parameters.getRawParameterValue ("voicing.on");
    const auto* analog = parameters.getRawParameterValue ("voicing.analog");
    // Needs the switch on and an amount above zero. A parameter that does not exist counts as
    // inactive.
    return on != nullptr && analog != nullptr && on->load() > 0.5f && analog->load() > 0.0f;
}

//==============================================================================
void PALIXAudioProcessor::runOnMessageThread (std::function<void (PALIXAudioProcessor&)> fn)
{
    if (! fn)
        return;
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    if (mm == nullptr)
        return;
    if (mm->isThisTheMessageThread())
    {
        fn (*this);
        return;
    }

    // The lambda keeps its own copy of the token and tests it when it runs, so the processor
    // pointer is used only if the token still reads true by then.
    juce::MessageManager::callAsync ([token = aliveToken, processor = this, fn = std::move (fn)]
    {
        if (token->load())
            fn (*processor);
    });
}

// Calls the listeners directly on the calling thread. The -1 takes the place of an index and so
// names no single operator or curve.
void PALIXAudioProcessor::notifyModelListeners()
{
    if (onSpectrumChanged)
        onSpectrumChanged (-1);
    if (onModRowsChanged)
        onModRowsChanged();
    if (onModCurveChanged)
        onModCurveChanged (-1);
    if (onMacroNamesChanged)
        onMacroNamesChanged();
    if (onArpPatternChanged)
        onArpPatternChanged();
    if (onVoicingChanged)
        onVoicingChanged();
}

//==============================================================================
namespace palix
{
// Reads whole thousandths separated by single spaces. With limits -1 and 1, "500 -250 x 2000"
// gives 0.5, -0.25, an untouched third value and 1.0. Since skipped and missing entries keep what
// out already held, the caller fills it with defaults first.
void parseMilliList (const juce::String& text, float* out, int count, float minValue, float maxValue) noexcept
{
    if (out == nullptr || count <= 0)
        return;
    // jlimit needs its bounds in order, so reversed limits are swapped.
    if (minValue > maxValue)
        std::swap (minValue, maxValue);

    const auto used = text.substring (0, 2048);
    int index = 0;
    int start = 0;
    const int length = used.length();
    // start may equal length: after a trailing space one last empty token is read, then start
    // passes the end and the loop stops.
    while (index < count && start <= length)
    {
        int end = used.indexOfChar (start, ' ');
        if (end < 0)
            end = length;
        const auto token = used.substring (start, end);
        const auto digits = token.startsWithChar ('-') ? token.substring (1) : token;

        // Seven digits at most keep the conversion within int. A lone "-" leaves no digits and is
        // skipped.
        if (digits.isNotEmpty() && digits.length() <= 7 && digits.containsOnly ("0123456789"))
        {
            const auto value = juce::jlimit (-100000, 100000, token.getIntValue());
            out[index] = juce::jlimit (minValue, maxValue, (float) value * 0.001f);
        }

        // Moves on for bad tokens too, so later values keep their positions. Two spaces in a row
        // make an empty token, which uses up one position.
        ++index;
        start = end + 1;
    }
}
} // namespace palix
