// The live readouts of the dynamics units: each publishes its meter kind and the
// values its strip meter shows, and nothing while it is off.

#include "DynamicsRig.h"

#include <gtest/gtest.h>

#include <functional>

using namespace fxtest;
namespace fxtype = palix::fxtype;

namespace
{
// Plays each case in a rig of its own and reads the frame that the rack published for slot 0 after
// the last block. A case brings its values, a signal to make, the meter kind it expects and a
// check of the frame. The readouts are switched on before the unit is played. The same rig is then
// switched off and fed silence, so the zeros checked at the end replace values that were really
// shown.
constexpr double sr = 48000.0;
} // namespace

TEST (DynamicsReadouts, EachUnitPublishesItsMeter)
{
    using Frame = palix::FxReadoutFrame;
    struct Case
    {
        const char* what;
        int type;
        std::array<float, 10> v;
        std::function<std::vector<float>()> signal;
        int meterKind;
        std::function<void (const Frame&)> check;
    };
    // The inner lambda copies the level, because it runs long after the call that received it has
    // returned.
    auto steady = [] (double db) { return [db] { return square (9600, db); }; };
    const Case cases[] = {
        { "COMPRESSION: gain reduction", fxtype::compression,
          values ({ { 0, 0.5f }, { 1, (float) (std::log (4.0) / std::log (20.0)) }, { 4, 0.0f }, { 5, 0.5f } }),
          steady (-18.0), 1, [] (const Frame& f) { EXPECT_NEAR (f.value1, -4.5f, 0.02f); } },
        { "GATE: gain, open flag and peak meter", fxtype::gate, values ({ { 0, 0.5f } }), steady (-12.0), 2,
          [] (const Frame& f)
          {
              EXPECT_NEAR (f.value4, 1.0f, 1e-4f);
              EXPECT_TRUE (f.flag);
              EXPECT_NEAR (f.levelA, dbToGain (-12.0), 1e-4f);
              EXPECT_GT (f.fastInput, 0.0f);
          } },
        { "TRANSIENT: gain and the input's transient picture", fxtype::transient,
          values ({ { 0, 1.0f }, { 1, 0.5f }, { 2, 0.5f }, { 8, 0.5f } }),
          []
          {
              // The 4800 silent samples fill five blocks of 960 and the burst is exactly the
              // sixth, so the frame read afterwards belongs to the block with the onset.
              std::vector<float> x (4800, 0.0f);
              appendSquare (x, 960, -12.0);
              return x;
          },
          3,
          [] (const Frame& f)
          {
              EXPECT_GT (f.value1, 3.0f);
              EXPECT_GT (f.transientMeter, 0.5f);
              EXPECT_GT (f.transientDisplay, 0.5f);
          } },
        { "DYNAMICS: the curve's gain, its detector and the gate flag", fxtype::dynamics,
          values ({ { 0, 0.0f }, { 1, 0.0f }, { 2, 0.0f }, { 3, 0.0f }, { 4, 0.0f }, { 5, 0.5f }, { 6, 0.5f },
                    { 7, 1.0f }, { 8, 0.0f } }),
          steady (0.0), 1,
          [] (const Frame& f)
          {
              // No curve is published here, so the feed's COMP starter plays: 0 dB in comes out at
              // -17 dB, a gain of -17 dB.
              EXPECT_NEAR (f.value1, -17.0f, 0.05f);
              EXPECT_NEAR (f.levelA, 1.0f, 1e-3f);
              EXPECT_TRUE (f.flag);
          } },
        { "MULTIBAND: band gain changes and levels", fxtype::multiband,
          values ({ { 0, 1.0f }, { 1, 1.0f }, { 2, 0.0f }, { 3, 0.5f }, { 4, 0.5f }, { 5, 0.5f }, { 6, 0.0f },
                    { 7, 1.0f }, { 8, 0.5f } }),
          [] { return sine (48000, 1000.0, dbToGain (-6.0), sr); }, 4,
          [] (const Frame& f)
          {
              EXPECT_LT (f.value2, -10.0f) << "the mid band is compressed";
              EXPECT_EQ (f.value1, 0.0f) << "a silent band's change is no change";
              EXPECT_GT (f.band2, 0.3f);
              EXPECT_LT (f.band1, 0.001f) << "next to nothing below 20 Hz";
          } },
    };
    for (const auto& c : cases)
    {
        DynamicsRig rig (sr);
        rig.slot.rack->setReadouts (true, 0);
        rig.play (c.type, c.v);
        auto x = c.signal();
        // The signals are whole multiples of 960 samples long, so the last block is a full one.
        rig.run (x, nullptr, 960);
        const auto& f = rig.slot.rack->getReadout (0).published;
        EXPECT_EQ (f.meterKind, c.meterKind) << c.what;
        // The checks don't know which case they serve; the trace adds its name to their failures.
        SCOPED_TRACE (c.what);
        c.check (f);

        // switched off: once the ramp is down every value reads 0, the transient
        // meter's running values too
        rig.slot.on = false;
        std::vector<float> more (2048, 0.0f);
        rig.run (more, nullptr, 1024);
        const auto& off = rig.slot.rack->getReadout (0);
        EXPECT_EQ (off.published.meterKind, 0) << c.what;
        EXPECT_EQ (off.published.value1, 0.0f) << c.what;
        EXPECT_EQ (off.published.levelA, 0.0f) << c.what;
        EXPECT_EQ (off.transientMeter.meter, 0.0f) << c.what;
    }
}
