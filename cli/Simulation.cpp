// --simulate, in the developer's build of the tool: a simulated keyboard on a virtual MIDI
// service that the tool's ports are taken from while it lives.

#include "CliCommon.h"

#include <orvik_simulation/orvik_simulation.h>

namespace cli
{

namespace
{
    struct SimulatedKeyboardOnItsOwnService : public Simulation
    {
        // Both arguments go straight to the keyboard, which is built on the service declared
        // below. The faults are set here, before the object is handed to anyone, so they hold from
        // the first block on.
        SimulatedKeyboardOnItsOwnService (int pid, bool leaveSecondBlockUnanswered) : keyboard (service, pid)
        {
            if (leaveSecondBlockUnanswered)
            {
                SimulatedKeyboard::Faults faults;
                // Blocks are counted from zero, so 1 means the second block.
                faults.noReplyToBlock = 1;
                keyboard.setFaults (faults);
            }
        }

        void setUpgradeDelayMs (int ms) override        { keyboard.setUpgradeDelayMs (ms); }

        juce::String mappingReport() const override
        {
            const auto mappings = keyboard.getMappings();

            // Without this, back() would be called on an empty vector, which is undefined. An
            // empty string tells the caller that no mapping arrived.
            if (mappings.empty())
                return {};

            const auto& last = mappings.back();
            return "The simulated keyboard took mode " + juce::String (last.mode) + ": "
                   + juce::String::toHexString (last.bytes.data(), (int) last.bytes.size());
        }

        juce::String upgradeReport() const override
        {
            const auto deviations = keyboard.getDeviations();
            // With one block taken, no deviations and no request, this reads "took 1 blocks and
            // was reset; deviations: none; upgrade requests: 0", followed by the hash.
            return "The simulated keyboard took " + juce::String (keyboard.getBlocksWritten()) + " blocks and "
                   + (keyboard.getResets() > 0 ? juce::String ("was reset") : juce::String ("was not reset")) + "; deviations: "
                   + (deviations.isEmpty() ? juce::String ("none") : deviations.joinIntoString ("; "))
                   + "; upgrade requests: " + juce::String (keyboard.getUpgradeRequests()) + imageReport();
        }

        /** What the blocks held, as a SHA-256 of their bytes (the last block filled up with zeros). */
        juce::String imageReport() const
        {
            const auto image = keyboard.getImage();

            if (keyboard.getBlocksWritten() == 0 || image.empty())
                return {};

            // The separator belongs to this part, so an empty result leaves no stray "; " at the
            // end of the upgrade report.
            return "; blocks sha256 " + orvik::FirmwareCache::sha256Of (juce::MemoryBlock (image.data(), image.size()));
        }

        // The order of these three members matters. The service must exist before it is put in
        // use, and the keyboard is built on it last. Destruction runs the other way, so the
        // keyboard goes first and the service outlives both of its users.
        orvik::VirtualMidiService service;
        orvik::MidiPorts::ScopedService usingService { service };
        SimulatedKeyboard keyboard;
    };
}

std::unique_ptr<Simulation> makeSimulation (int pid, bool leaveSecondBlockUnanswered)
{
    // The caller owns the result, and the simulated ports last only as long as it does.
    return std::make_unique<SimulatedKeyboardOnItsOwnService> (pid, leaveSecondBlockUnanswered);
}

bool canSimulate()      { return true; }

} // namespace cli
