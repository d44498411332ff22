// Texts made of the characters the forms use, in random order: every reader gives a clean
// record, and writing that record and reading it again gives the same record.
#include "engine/fx/models/DynCurve.h"
#include "engine/fx/models/EqBands.h"
#include "engine/fx/models/GaterPattern.h"
#include "engine/fx/models/ResonatorModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace palix;

namespace
{
// Makes damaged texts from a valid one. The random numbers depend only on the seed, so a test
// draws the same sequence each time it runs.
class TextMaker
{
public:
    explicit TextMaker (uint32_t seed) : state (seed) {}

    // Mostly the forms' own shapes with damaged parts, sometimes plain noise.
    juce::String make (const juce::String& valid)
    {
        static const char alphabet[] = "0123456789-.,|;: eEvnaix+";
        std::string s (valid.toRawUTF8());
        // Up to 11 edits are made; with 0 the valid text stays as it is, so sound input is covered
        // too.
        const int edits = (int) (next() % 12);
        for (int i = 0; i < edits; ++i)
        {
            // An empty string must not reach the modulo, as dividing by a size of 0 is undefined.
            // It can still grow by insertion, while erasing and replacing are skipped.
            const auto pos = s.empty() ? 0 : next() % (uint32_t) s.size();
            // One is taken off the size to leave out the closing zero byte of the literal.
            const char c = alphabet[next() % (sizeof (alphabet) - 1)];
            switch (next() % 3)
            {
                case 0: s.insert (s.begin() + pos, c); break;
                case 1: if (! s.empty()) s.erase (s.begin() + pos); break;
                default: if (! s.empty()) s[pos] = c; break;
            }
        }
        // One text in eight is replaced by a single character repeated 0 to 63 times, which also
        // yields empty texts and long runs of separators or digits.
        if (next() % 8 == 0)
            s = std::string (next() % 64, alphabet[next() % (sizeof (alphabet) - 1)]);
        return juce::String (s);
    }

private:
    // A xorshift generator. A state of 0 would stay 0 for ever, so the seed must not be 0.
    uint32_t next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }

    uint32_t state;
};

// The state of a maker runs on from round to round, so a failing text cannot be made again from
// its round number alone; that is why each assertion prints the text.
constexpr int rounds = 3000;
} // namespace

TEST (ModelTextFuzz, EqBands)
{
    TextMaker maker (0x1234567u);
    const auto valid = EqBands::defaults().toText();
    for (int i = 0; i < rounds; ++i)
    {
        const auto text = maker.make (valid);
        const auto r = EqBands::fromText (text);
        ASSERT_TRUE (r.selected >= 0 && r.selected <= 5) << text;
        // Written as ranges that must hold, these comparisons also fail for NaN.
        for (const auto& b : r.bands)
            ASSERT_TRUE (b.type >= 0 && b.type <= 5 && b.frequency >= 0.0f && b.frequency <= 1.0f
                         && b.gain >= 0.0f && b.gain <= 1.0f && b.q >= 0.0f && b.q <= 1.0f) << text;
        ASSERT_TRUE (EqBands::fromText (r.toText()).equals (r)) << text;
    }
}

TEST (ModelTextFuzz, DynCurve)
{
    TextMaker maker (0x2345678u);
    const auto valid = DynCurve::fromPreset (5).toText();
    for (int i = 0; i < rounds; ++i)
    {
        const auto text = maker.make (valid);
        const auto c = DynCurve::fromText (text);
        auto again = c;
        // No limits are spelled out for the curve. Instead, cleaning it a second time must change
        // nothing, which shows that fromText() already returned a clean one.
        again.sanitise();
        ASSERT_EQ (again, c) << text;
        ASSERT_EQ (DynCurve::fromText (c.toText()), c) << text;
    }
}

TEST (ModelTextFuzz, GaterPattern)
{
    TextMaker maker (0x3456789u);
    const auto valid = GaterPattern::fromPreset (7).toText();
    for (int i = 0; i < rounds; ++i)
    {
        const auto text = maker.make (valid);
        const auto p = GaterPattern::fromText (text);
        ASSERT_TRUE (p.steps >= 1 && p.steps <= 32 && p.preset >= -1 && p.preset <= 11) << text;
        // Only the upper limit needs a check, as steps and preset are covered above and the levels
        // are stored unsigned.
        for (const auto l : p.levels)
            ASSERT_LE (l, 100) << text;
        ASSERT_EQ (GaterPattern::fromText (p.toText()), p) << text;
    }
}

TEST (ModelTextFuzz, ResonatorModel)
{
    TextMaker maker (0x456789Au);
    auto busy = ResonatorModel {};
    busy.applyShape (11);
    // Even rounds damage the text of the default model, odd rounds that of a model with shape 11
    // applied, so both forms are covered.
    const juce::String valids[] = { ResonatorModel {}.toText(), busy.toText() };
    for (int i = 0; i < rounds; ++i)
    {
        const auto text = maker.make (valids[i % 2]);
        const auto m = ResonatorModel::fromText (text);
        auto again = m;
        again.cleanUp();
        // The packed forms are compared, so a second cleaning must leave the packed content
        // unchanged.
        ASSERT_EQ (again.pack(), m.pack()) << text;
        ASSERT_TRUE (m.count >= 1 && m.count <= 5) << text;
        for (int n = 0; n < m.count; ++n)
            ASSERT_TRUE (m.notes[(size_t) n].offset >= 0 && m.notes[(size_t) n].offset <= 48) << text;
        ASSERT_TRUE (ResonatorModel::fromText (m.toText()).equals (m)) << text;
        // The packed form has to carry the model as fully as the text does.
        ASSERT_TRUE (ResonatorModel::unpack (m.pack()).equals (m)) << text;
    }
}
