// Writes the seed corpora of the fuzzers from what the program itself produces: saved mapping
// files, backups and settings, catalogues as the server stand-in serves them, and the MIDI streams that
// the mapping transfer and the firmware transfer put on the wire. Run as
//     MakeSeeds <fuzz/seeds folder>
// Regression inputs found by fuzzing live beside these in the same folders and are kept.

#include "FuzzSupport.h"
#include "tonsel.h"
#include "KeyboardBackup.h"
#include "support/FirmwareServerStandIn.h"
#include <orvik_simulation/orvik_simulation.h>

#include <orvik_firmware/orvik_firmware.h>

#include <iostream>

namespace
{
    // Set once in main before any seed is written; writeSeed finds each corpus folder below it.
    juce::File seeds;

    // Creates the corpus folder if needed and replaces a seed of the same name. Other files in the
    // folder are not touched, which is how regression inputs survive a new run.
    void writeSeed (const juce::String& corpus, const juce::String& name, const void* data, size_t size)
    {
        auto folder = seeds.getChildFile (corpus);
        folder.createDirectory();
        folder.getChildFile (name).replaceWithData (data, size);
    }

    void writeSeed (const juce::String& corpus, const juce::String& name, const juce::MemoryBlock& block)
    {
        writeSeed (corpus, name, block.getData(), block.getSize());
    }

    void writeTextSeed (const juce::String& corpus, const juce::String& name, const juce::String& text)
    {
        // The byte count leaves out the terminating zero, so the seed holds the text alone.
        writeSeed (corpus, name, text.toRawUTF8(), text.getNumBytesAsUTF8());
    }

    /** Messages in the fuzzers' framing: a length byte, then the message. */
    juce::MemoryBlock framed (const std::vector<SimulatedKeyboard::Arrival>& messages, juce::uint8 first = 0xFF, size_t limit = 1u << 20)
    {
        juce::MemoryOutputStream out;

        // 0xFF stands for no leading byte. Another value is written first, for a harness that
        // reads its choice of mode from there.
        if (first != 0xFF)
            out.writeByte ((char) first);

        // The limit counts arrivals, including those skipped below, so a seed can hold fewer
        // messages than the limit.
        for (size_t i = 0; i < messages.size() && i < limit; ++i)
        {
            const auto& m = messages[i].bytes;

            // The length byte carries five bits and means 1 to 32 bytes, so an empty or longer
            // message cannot be framed.
            if (m.empty() || m.size() > 32)
                continue;

            // Stored as the length less one, because messagesFrom adds it back: 9F 7F 40 is
            // written as 02 9F 7F 40 and read as 1 + 2 = 3 bytes.
            out.writeByte ((char) (m.size() - 1));
            out.write (m.data(), m.size());
        }

        return out.getMemoryBlock();
    }

    // The least a MidiInputHandler needs as its owner. Progress is dropped, and the product is 135
    // to match the simulated keyboard in midiSeeds.
    struct Owner : public orvik::UpgradeProgressListener
    {
        int getUpgradePid() const override                       { return 135; }
        void setPartialProgress2 (int, int, int) override        {}
        void setHeading (const juce::String&) override           {}
    };

    void mappingAndSettingsSeeds()
    {
        const auto settings = Settings::makeOptions().getDefaultFile();
        settings.getParentDirectory().createDirectory();
        settings.deleteFile();

        {
            Zelmo workspace;

            for (int mode = 0; mode < CtMode::count(); ++mode)
            {
                workspace.setCtMode (CtMode (mode));
                const auto file = fuzz::scratchFile ("seed.xml");
                workspace.saveCurrentMapping (file);
                juce::MemoryBlock data;
                file.loadFileAsData (data);
                writeSeed ("MappingFileFuzzer", "factory-" + juce::String (mode) + ".xml", data);
            }

        }

        // Settings as the workspace saves them, in each of the forms it reads. A workspace of
        // two maps (User Defined, current, and Pro Tools) keeps each input small, so that the
        // fuzzer runs through many of them; the maps' code is the same for eleven.
        juce::MemoryBlock saved;
        {
            Zelmo workspace;
            workspace.neverSaveSettings();
            auto modes = workspace.getModes();

            for (int i = modes.getNumChildren(); --i >= 0;)
                if (i != 5 && i != 6)
                    modes.removeChild (i, nullptr);

            workspace.setCtMode (CtMode (6));
            workspace.setPID (orvik::PID_S (135));
            workspace.setFollowsKeyboard (false);
            saved = workspace.settingsBytes();
        }

        writeSeed ("SettingsFuzzer", "saved-binary", saved);
        const auto properties = Settings::readProperties (saved);

        if (! properties.has_value())
        {
            std::cerr << "the saved settings do not read back\n";
            return;
        }

        // The same in the uncompressed binary form: here the fuzzer reaches the stored strings
        // without having to keep a compressed stream whole.
        {
            juce::MemoryOutputStream plain;
            plain.writeInt ((int) juce::ByteOrder::makeInt ('P', 'R', 'O', 'P'));
            plain.writeInt (properties->size());

            for (int i = 0; i < properties->size(); ++i)
            {
                plain.writeString (properties->getAllKeys()[i]);
                plain.writeString (properties->getAllValues()[i]);
            }

            writeSeed ("SettingsFuzzer", "saved-plain-binary", plain.getMemoryBlock());
        }

        // And in the XML form.
        {
            juce::XmlElement document ("PROPERTIES");

            for (int i = 0; i < properties->size(); ++i)
            {
                auto* value = document.createNewChildElement ("VALUE");
                value->setAttribute ("name", properties->getAllKeys()[i]);

                if (auto element = juce::parseXML (properties->getAllValues()[i]))
                    value->addChildElement (element.release());
                else
                    value->setAttribute ("val", properties->getAllValues()[i]);
            }

            writeTextSeed ("SettingsFuzzer", "saved-xml", document.toString());
        }

        settings.deleteFile();
    }

    /** Backups as the workspace writes them: of every mode, and of two modes (User Defined and
        Pro Tools) so that the fuzzer runs through many small inputs. */
    void backupSeeds()
    {
        Zelmo workspace;
        workspace.neverSaveSettings();
        workspace.setPID (orvik::PID_S (135));
        const auto whole = KeyboardBackup::of (workspace);
        juce::MemoryBlock bytes;

        if (KeyboardBackup::bytesOf (whole, bytes).wasOk())
            writeSeed ("BackupFileFuzzer", "every-mode", bytes);

        auto two = whole;
        two.maps = { whole.mapFor (CtMode::proTools), whole.mapFor (CtMode::userDefined) };

        if (KeyboardBackup::bytesOf (two, bytes).wasOk())
            writeSeed ("BackupFileFuzzer", "two-modes", bytes);
    }

    void catalogueSeeds()
    {
        const auto one = FirmwareServerStandIn::catalogue ({ { "135", "Tonvela 5S (Harmek III)", "1.05", "fw/tonvela_5s_harmek_iii_v1.05.bin" } });
        const auto many = FirmwareServerStandIn::catalogue ({
            { "133", "Tonvela 3S (Harmek III)", "1.02", "fw/tonvela_3s_harmek_iii_v1.02.bin" },
            { "135", "Tonvela 5S (Harmek III)", "1.05", "fw/tonvela_5s_harmek_iii_v1.05.bin" },
            { "135", "Tonvela 5S (Harmek III)", "1.10", "fw/tonvela_5s_harmek_iii_v1.10.bin" },
            { "163", "Orvik Target", "2.0", "fw/target_v2.0.bin" } });

        // The leading character is below 128 and so takes one byte in UTF-8. CatalogueFuzzer uses
        // it as an index into its sixteen products: 2 gives 135 and 7 gives 163.
        writeTextSeed ("CatalogueFuzzer", "one", juce::String::charToString (2) + one);      // asked by 135
        writeTextSeed ("CatalogueFuzzer", "many", juce::String::charToString (2) + many);
        writeTextSeed ("CatalogueFuzzer", "special", juce::String::charToString (7) + many);  // asked by 163
    }

    void midiSeeds()
    {
        // The service is put in use before the workspace, the named output and the handler look
        // for their ports, so that they find the simulated keyboard.
        orvik::VirtualMidiService service;
        const orvik::MidiPorts::ScopedService usingService { service };
        SimulatedKeyboard keyboard (service, 135);

        // The mapping transfer as the workspace sends it, then an upgrade request.
        {
            Zelmo workspace;
            workspace.setPID (orvik::PID_S (135));
            workspace.setCtMode (CtMode (6));
            workspace.setCurrentOutputDevice (keyboard.portName());
            workspace.sendCurrentMapping();
            // The leading 0 has its lowest bit clear, which makes KeyboardDecoderFuzzer replay the
            // stream in normal mode. The firmware seeds below begin with 1 for upgrade mode.
            writeSeed ("KeyboardDecoderFuzzer", "mapping-transfer", framed (keyboard.getArrivals(), 0));

            // Drops the mapping messages, so that the next seed holds the request alone.
            keyboard.clearRecords();
            auto out = orvik::MidiPorts::openOutputNamed (keyboard.portName());
            orvik::sendUpgradeModeRequest (*out, 135);
            writeSeed ("KeyboardDecoderFuzzer", "upgrade-request", framed (keyboard.getArrivals(), 0));
        }

        // A one-block firmware transfer, and its beginning alone.
        keyboard.setUpgradeDelayMs (0);
        // Must come before the handler starts, since the handler opens the port by its upgrade
        // name.
        keyboard.startInUpgradeMode();
        keyboard.clearRecords();
        {
            Owner owner;
            orvik::MidiInputHandler handler (owner);
            handler.start (SimulatedKeyboard::upgradePortName);
            const auto image = fuzz::scratchFile ("image.bin");
            juce::MemoryBlock bytes (512);

            // A fixed pattern keeps the seed the same on every run. The cast keeps the low byte:
            // 1, 8, 15 and so on, with index 37 giving 260 and so 4.
            for (size_t i = 0; i < bytes.getSize(); ++i)
                bytes[i] = (char) (i * 7 + 1);

            image.replaceWithData (bytes.getData(), bytes.getSize());
            handler.openProgram (image);
            const auto result = handler.sendProgram();
            handler.stop();

            // A failure is only reported; what had arrived by then is still written.
            if (result.failed())
                std::cerr << "the seed transfer failed: " << result.getErrorMessage() << "\n";

            writeSeed ("KeyboardDecoderFuzzer", "firmware-transfer", framed (keyboard.getArrivals(), 1));
            // The same transfer cut after its first 36 arrivals.
            writeSeed ("KeyboardDecoderFuzzer", "connect-and-erase", framed (keyboard.getArrivals(), 1, 36));
        }

    
        // Every reply the device gives, and messages that are no reply.
        const std::vector<std::vector<juce::uint8>> replies {
            { 0x9F, 0x7F, 0x40 }, { 0x9F, 0x00, 0x40 }, { 0x9F, 0x01, 0x40 }, { 0x9F, 0x02, 0x40 },
            { 0x9F, 0x03, 0x40 }, { 0x9F, 0x02, 0x7F }, { 0x8F, 0x01, 0x40 }, { 0x9E, 0x7F, 0x7F },
            { 0xF0, 0x1D, 0x03, 0xF7 }, { 0xEF, 0x7F, 0x7F } };
        std::vector<SimulatedKeyboard::Arrival> arrivals;

        // The second value is a placeholder, as framed reads only the bytes.
        for (const auto& r : replies)
            arrivals.push_back ({ r, 0.0 });

        // No leading byte here, because UpgradeReplyFuzzer cuts its whole input into messages from
        // the first byte.
        writeSeed ("UpgradeReplyFuzzer", "replies", framed (arrivals));
    }

    /** What a keyboard reports in each mode: notes, controllers, a program and pitch bend. */
    void followSeeds()
    {
        const std::vector<std::vector<juce::uint8>> played {
            { 0x90, 0x3C, 0x64 }, { 0x80, 0x3C, 0x00 }, { 0x90, 0x5B, 0x7F }, { 0xB0, 0x01, 0x40 }, { 0xB0, 0x40, 0x7F },
            { 0xB0, 0x0B, 0x20 }, { 0xB0, 0x3C, 0x41 }, { 0xC0, 0x05 }, { 0xE0, 0x00, 0x40 }, { 0xB1, 0x10, 0x01 },
            { 0x99, 0x24, 0x50 }, { 0xF8 } };
        std::vector<SimulatedKeyboard::Arrival> arrivals;

        for (const auto& m : played)
            arrivals.push_back ({ m, 0.0 });

        for (int mode = 0; mode < CtMode::count(); ++mode)
        {
            auto seed = framed (arrivals);
            const juce::uint8 header[2] = { (juce::uint8) mode, 0 };
            seed.insert (header, 2, 0);
            writeSeed ("FollowFuzzer", "mode-" + juce::String (mode), seed);
        }
    }

    void nameSeeds()
    {
        const char* const names[] = {
            "Tonvela 5S (HK III)", "Tonvela 3S (HK III) Port 2", "Orvik firmware upgrade", "MIDIOUT2 (Tonvela 5S (HK III))",
            "MIDIIN3 (Orvik Bridge)", "Midi Through Port-0", "tonvela_5s_harmek_iii_v1.05", "orvik bridge 2.10",
            "Tonvela 8S", "Orvik Target v3.1" };

        for (size_t i = 0; i < std::size (names); ++i)
        {
            juce::MemoryBlock seed;
            // The product number with its low byte first: 135 + 0 * 256 = 135, which NameFuzzer's
            // modulo 2048 leaves unchanged.
            const juce::uint8 pid[2] = { 135, 0 };
            seed.append (pid, 2);
            // strlen leaves out the terminating zero. With it, textOf would refuse the whole name.
            seed.append (names[i], std::strlen (names[i]));
            writeSeed ("NameFuzzer", "name-" + juce::String ((int) i), seed);
        }
    }
}

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: MakeSeeds <seeds folder>\n";
        return 2;
    }

    fuzz::initialiseOnce();
    seeds = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    mappingAndSettingsSeeds();
    backupSeeds();
    catalogueSeeds();
    midiSeeds();
    followSeeds();
    nameSeeds();
    std::cout << "seeds written to " << seeds.getFullPathName() << "\n";
    return 0;
}
