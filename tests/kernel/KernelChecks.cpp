// The port layer's own checks on a real ALSA sequencer, for the kernel stage.
//
//   vask_kernel_checks address OUTPUT-NAME          prints the identifier the output is listed under
//   vask_kernel_checks open-at OUTPUT-NAME IDENTIFIER
//       opens the output at an identifier listed earlier; prints "opened" when the port there
//       still carries the name, "gone" when it was replaced (exit 0 either way), exit 1 otherwise
//   vask_kernel_checks problem                       prints why the MIDI service cannot be used, or "none"

#include <orvik_core/orvik_core.h>

#include <iostream>

int main (int argc, char** argv)
{
    juce::StringArray args;

    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    orvik::SystemMidiService service;

    if (args[0] == "address" && args.size() == 2)
    {
        for (const auto& a : service.listOutputs())
            if (a.name == args[1])
            {
                std::cout << a.identifier << std::endl;
                return 0;
            }

        std::cout << "absent" << std::endl;
        return 1;
    }

    if (args[0] == "open-at" && args.size() == 3)
    {
        orvik::PortProblem why;
        auto port = service.openOutputAt ({ args[1], args[2] }, why);

        if (port != nullptr)
            std::cout << "opened " << port->getName() << std::endl;
        else if (why.kind == orvik::PortProblem::notFound)
            std::cout << "gone" << std::endl;
        else
            std::cout << "failed: " << why.describe (args[1]) << std::endl;

        return port != nullptr || why.kind == orvik::PortProblem::notFound ? 0 : 1;
    }

    if (args[0] == "problem" && args.size() == 1)
    {
        const auto problem = service.serviceProblem();
        std::cout << (problem ? problem.describe ({}) : juce::String ("none")) << std::endl;
        return 0;
    }

    std::cerr << "usage: vask_kernel_checks address NAME | open-at NAME IDENTIFIER | problem" << std::endl;
    return 2;
}
