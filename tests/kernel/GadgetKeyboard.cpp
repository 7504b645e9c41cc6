// The simulated keyboard on a USB MIDI gadget, for the checks on a real Linux kernel.
//
//   vask_gadget_keyboard --gadget DIR --udc NAME --model 3S|4S|5S|6S|8S --commands FIFO
//
// Presents the model and follows the commands written to FIFO, one a line:
//   play ID [AMOUNT]   the user touches a control (the editor's identifiers)
//   replug             the cable is pulled and plugged back at once
//   become MODEL       another model is plugged in in its place
//   report FILE        writes what the keyboard has received so far, as JSON, to FILE
//   quit               unplugs and ends
// Each command is answered by a line "ok COMMAND" on standard output once it has been done
// (presenting and withdrawing included).

#include "GadgetTransport.h"

#include <fstream>
#include <iostream>

namespace
{
    int pidOf (const juce::String& model)
    {
        const juce::StringArray models { "3S", "4S", "5S", "6S", "8S" };
        const auto index = models.indexOf (model, true);
        return index >= 0 ? 133 + index : 0;
    }

    const char* stateName (SimulatedKeyboard::State s)
    {
        switch (s)
        {
            case SimulatedKeyboard::State::normal:          return "normal";
            case SimulatedKeyboard::State::enteringUpgrade: return "entering-upgrade";
            case SimulatedKeyboard::State::upgrade:         return "upgrade";
            case SimulatedKeyboard::State::gone:            return "gone";
        }

        return "?";
    }

    juce::String report (const SimulatedKeyboard& keyboard)
    {
        auto* all = new juce::DynamicObject();
        all->setProperty ("state", stateName (keyboard.getState()));

        juce::Array<juce::var> mappings;

        for (const auto& m : keyboard.getMappings())
        {
            auto* one = new juce::DynamicObject();
            one->setProperty ("product", m.product);
            one->setProperty ("mode", m.mode);
            one->setProperty ("bytes", juce::String::toHexString (m.bytes.data(), (int) m.bytes.size()));
            mappings.add (juce::var (one));
        }

        all->setProperty ("mappings", mappings);
        all->setProperty ("upgradeRequests", keyboard.getUpgradeRequests());
        all->setProperty ("connects", keyboard.getConnects());
        all->setProperty ("eraseCode", keyboard.getEraseCode());
        all->setProperty ("blocks", keyboard.getBlocksWritten());
        all->setProperty ("resets", keyboard.getResets());

        const auto image = keyboard.getImage();
        all->setProperty ("imageSize", (int) image.size());
        all->setProperty ("imageSha256", juce::SHA256 (image.data(), image.size()).toHexString());

        juce::Array<juce::var> deviations;

        for (const auto& d : keyboard.getDeviations())
            deviations.add (d);

        all->setProperty ("deviations", deviations);
        return juce::JSON::toString (juce::var (all), true);
    }
}

int main (int argc, char** argv)
{
    juce::StringArray args;

    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    const auto value = [&args] (const char* name) { const auto at = args.indexOf (name); return at >= 0 ? args[at + 1] : juce::String(); };
    const auto gadget = value ("--gadget"), udc = value ("--udc"), commands = value ("--commands");
    auto pid = pidOf (value ("--model"));

    if (gadget.isEmpty() || udc.isEmpty() || commands.isEmpty() || pid == 0)
    {
        std::cerr << "usage: vask_gadget_keyboard --gadget DIR --udc NAME --model 3S|4S|5S|6S|8S --commands FIFO\n";
        return 2;
    }

    GadgetTransport transport (juce::File (gadget), udc);
    transport.log = [] (const juce::String& text) { std::cout << "gadget: " << text << std::endl; };
    auto keyboard = std::make_unique<SimulatedKeyboard> (transport, pid);
    transport.settle();
    std::cout << "ok start" << std::endl;

    // Opened for reading and writing, so the pipe never reads as ended between writers.
    std::fstream in (commands.toStdString(), std::ios::in | std::ios::out);
    std::string line;

    while (std::getline (in, line))
    {
        const auto words = juce::StringArray::fromTokens (juce::String (line), true);
        const auto command = words[0];

        if (command == "play")
            keyboard->play (words[1].getIntValue(), words.size() > 2 ? words[2].getIntValue() : 100);
        else if (command == "replug")
        {
            keyboard->unplug();
            keyboard->plugIn();
        }
        else if (command == "become" && pidOf (words[1]) != 0)
        {
            keyboard = nullptr;
            keyboard = std::make_unique<SimulatedKeyboard> (transport, pidOf (words[1]));
        }
        else if (command == "report")
        {
            juce::File (words[1]).replaceWithText (report (*keyboard));
        }
        else if (command == "quit")
            break;
        else
        {
            std::cout << "unknown command: " << line << std::endl;
            continue;
        }

        transport.settle();
        std::cout << "ok " << command << std::endl;
    }

    keyboard = nullptr;
    transport.settle();
    std::cout << "ok quit" << std::endl;
    return 0;
}
