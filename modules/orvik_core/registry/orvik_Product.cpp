/*
 * Turns MIDI port names into product numbers, and product numbers into display names, upgrade
 * numbers and group membership, by searching constant tables from the top. The context's
 * forTargetDevice value picks the set of tables for names and recognition: 1 takes the
 * target-device tables alone, any other value the general ones, with KeyboardModels asked after
 * them. The upgrade mapping and the two membership tests ignore that value. Port tables depend on
 * the order of their rows, while the tables keyed by number do not.
 */
namespace orvik
{

namespace Registry
{
    // Port names, lower-cased and trimmed, tested top to bottom; the first match decides.
    // More specific patterns stand before the general ones that would also match, and an
    // exclusion row (PID 2000) stands just before the general row whose names it takes out.
    const NameRow generalRows[54] = {
        // other families
        { "*lumo?25?dawpad*", nullptr, 2000 },
        { "*lumo?25*", nullptr, 20 },
        { "*lumo?49?dawpad*", nullptr, 2000 },
        { "*lumo?49*", nullptr, 21 },
        { "*lumo?61*", nullptr, 22 },
        { "*pardo?pad?mk2*", "*pardopad?mk2*", 31 },
        { "*pardo?pad?editor*", nullptr, 2000 },
        { "*pardo?pad*", "*pardopad*", 30 },
        { "*velkor?37*", nullptr, 40 },
        { "*velkor?61?ctrl*", nullptr, 2000 },
        { "*velkor?61*", nullptr, 41 },
        { "*mirra?control*", nullptr, 50 },
        { "*mirra?fader*", nullptr, 51 },
        { "*stagio?synth?xl*", nullptr, 61 },
        { "*stagio?synth?remote*", nullptr, 2000 },
        { "*stagio?synth*", nullptr, 60 },
        { "*quell?drum?pro*", nullptr, 71 },
        { "*quell?drum?sampler*", nullptr, 2000 },
        { "*quell?drum*", nullptr, 70 },
        { "*dravo?keys?25*", nullptr, 80 },
        { "*dravo?keys?49*", nullptr, 81 },
        { "*dravo?keys?61?ext*", nullptr, 2000 },
        { "*dravo?keys?61*", nullptr, 82 },

        // other Tonvela models
        { "*tonvela?mini?25?mk2*", nullptr, 127 },
        { "*tonvela?mini?25*", "*tonvela?mini*", 115 },
        { "*tonvela?pad?mk2*", nullptr, 128 },
        { "*tonvela?pad*", nullptr, 116 },
        { "*tonvela?49?mk2*", "*tonvela?49?mkii*", 129 },

        // the Tonvela S family
        { "*tonvela?3s?vst*", "*tonvela?3s?(hk?iii)*", 133 },
        { "*tonvela?4s?vst*", "*tonvela?4s?(hk?iii)*", 134 },
        { "*tonvela?5s?vst*", "*tonvela?5s?(hk?iii)*", 135 },
        { "*tonvela?6s?vst*", "*tonvela?6s?(hk?iii)*", 136 },
        { "*tonvela?8s?vst*", "*tonvela?8s?(hk?iii)*", 137 },
        { "*tonvela?3s*", nullptr, 111 },
        { "*tonvela?4s*", nullptr, 112 },
        { "*tonvela?5s*", nullptr, 113 },
        { "*tonvela?6s*", nullptr, 114 },
        { "*tonvela?8s*", nullptr, 126 },

        // other Tonvela models
        { "*tonvela?49*", nullptr, 117 },
        { "*tonvela?61?mk2*", nullptr, 130 },
        { "*tonvela?61*", nullptr, 118 },
        { "*tonvela?88?mk2*", nullptr, 131 },
        { "*tonvela?88*", nullptr, 119 },
        { "*tonvela?drum*", nullptr, 120 },
        { "*tonvela?mix?pro*", nullptr, 132 },
        { "*tonvela?mix*", nullptr, 121 },
        { "*tonvela?live?25*", nullptr, 122 },
        { "*tonvela?live?49*", nullptr, 123 },
        { "*tonvela?studio*", nullptr, 124 },
        { "*tonvela?go*", nullptr, 125 },

        // other families
        { "*senna?link*", nullptr, 90 },
        { "*senna?hub?test*", nullptr, 2000 },
        { "*senna?hub*", nullptr, 91 },
        { "*korvo?mix*", nullptr, 95 }
    };

    // These rows carry one pattern each and follow the same rule of specific before general.
    // "orvik link 2" stops at 161, but would give 160 if "*orvik?link*" stood higher. A hub whose
    // name has neither 8 nor 4 in that place falls to the last hub row and counts as 163.
    const PatternRow targetRows[16] = {
        { "*orvik?link?pro*", 162 },
        { "*orvik?link?2*", 161 },
        { "*orvik?link?ii*", 161 },
        { "*orvik?link*", 160 },
        { "*orvik?hub?8*", 164 },
        { "*orvik?hub?4*", 163 },
        { "*orvik?hub*", 163 },
        { "*orvik?bridge?b*", 166 },
        { "*orvik?bridge*", 165 },
        { "*orvik?wave?xl*", 168 },
        { "*orvik?wavexl*", 168 },
        { "*orvik?wave*", 167 },
        { "*orvik?node?pro*", 170 },
        { "*orvik?nodepro*", 170 },
        { "*orvik?node?dock*", 169 },
        { "*orvik?node*", 169 }
    };

    // The numbers 96, 97 and 110 have names here although no row of generalRows yields them, so
    // they can be named but not recognised from a port. For 133 to 137 these texts win over
    // displayName in KeyboardModels, so a renamed model has to be changed in both places.
    const NamedPid generalNames[50] = {
        { 20, "Lumo 25" }, { 21, "Lumo 49" }, { 22, "Lumo 61" }, { 30, "Pardo Pad" }, { 31, "Pardo Pad mk2" },
        { 40, "Velkor 37" }, { 41, "Velkor 61" }, { 50, "Mirra Control" }, { 51, "Mirra Fader" },
        { 60, "Stagio Synth" }, { 61, "Stagio Synth XL" }, { 70, "Quell Drum" }, { 71, "Quell Drum Pro" },
        { 80, "Dravo Keys 25" }, { 81, "Dravo Keys 49" }, { 82, "Dravo Keys 61" }, { 90, "Senna Link" },
        { 91, "Senna Hub" }, { 95, "Korvo Mix" }, { 96, "Korvo Mix mk2" }, { 97, "Senna Hub Pro" },

        { 110, "Tonvela S" }, { 111, "Tonvela 3S" }, { 112, "Tonvela 4S" }, { 113, "Tonvela 5S" },
        { 114, "Tonvela 6S" }, { 126, "Tonvela 8S" },
        { 133, "Tonvela 3S (Harmek III)" }, { 134, "Tonvela 4S (Harmek III)" }, { 135, "Tonvela 5S (Harmek III)" },
        { 136, "Tonvela 6S (Harmek III)" }, { 137, "Tonvela 8S (Harmek III)" },

        { 115, "Tonvela Mini 25" }, { 116, "Tonvela Pad" }, { 117, "Tonvela 49" }, { 118, "Tonvela 61" },
        { 119, "Tonvela 88" }, { 120, "Tonvela Drum" }, { 121, "Tonvela Mix" }, { 122, "Tonvela Live 25" },
        { 123, "Tonvela Live 49" }, { 124, "Tonvela Studio" }, { 125, "Tonvela Go" },
        { 127, "Tonvela Mini 25 mk2" }, { 128, "Tonvela Pad mk2" }, { 129, "Tonvela 49 mk2" },
        { 130, "Tonvela 61 mk2" }, { 131, "Tonvela 88 mk2" }, { 132, "Tonvela Mix Pro" },

        { PID_UNKNOWN, "Unknown" }
    };

    // Eleven target-device PIDs with ten names: the two bridge editions share one.
    const NamedPid targetNames[11] = {
        { 160, "Orvik Link" }, { 161, "Orvik Link 2" }, { 162, "Orvik Link Pro" }, { 163, "Orvik Hub 4" },
        { 164, "Orvik Hub 8" }, { 165, "Orvik Bridge" }, { 166, "Orvik Bridge" }, { 167, "Orvik Wave" },
        { 168, "Orvik Wave XL" }, { 169, "Orvik Node" }, { 170, "Orvik Node Pro" }
    };

    // Pairs of a product number and the number used for its upgrade. The lookup is a single step
    // and does not follow chains: 22 gives 20, 127 gives 115. The first six rows send the earlier
    // Tonvela S models to 110, as EarlierKeyboardModels::addressOf() does, so the two have to
    // agree. The Harmek III models 133 to 137 are absent and therefore keep their own numbers.
    const PidMapping upgradeMappings[17] = {
        { 110, 110 }, { 111, 110 }, { 112, 110 }, { 113, 110 }, { 114, 110 }, { 126, 110 },
        { 21, 20 }, { 22, 20 }, { 81, 20 }, { 82, 20 }, { 31, 30 }, { 51, 30 }, { 41, 40 }, { 71, 40 },
        { 61, 60 }, { 97, 60 }, { 127, 115 }
    };

    // The same eleven numbers as in targetNames, listed separately: a device added there is not
    // special until it is added here as well.
    const int specialPids[11] = { 160, 161, 162, 163, 164, 165, 166, 167, 168, 169, 170 };
    const int blhostPids[2] = { 90, 91 };

    // A null pattern matches nothing, which lets a general row with a single spelling leave its
    // second pattern null.
    bool matches (const juce::String& name, const char* pattern)
    {
        return pattern != nullptr && name.matchesWildcard (pattern, true);
    }
}

//==============================================================================
juce::String Product::getName (PID p)
{
    // Which tables answer is the context's (g_forTargetDeviceQ: 1 the target-device tables,
    // anything else the general ones).
    const int& g_forTargetDeviceQ = Context::current().upgrader.forTargetDevice;

    // The two sets of names are not combined. With the value at 1, a keyboard number such as 135
    // gives "Unknown", and with any other value so does 160.
    if (g_forTargetDeviceQ == 1)
    {
        for (const auto& n : Registry::targetNames)
            if (n.pid == (int) p)
                return n.name;

        return "Unknown";
    }

    for (const auto& n : Registry::generalNames)
        if (n.pid == (int) p)
            return n.name;

    // A keyboard model the editor configures that the rows above do not list yet.
    if (const auto* model = KeyboardModels::withPid ((int) p))
        return model->displayName;

    return "Unknown";
}

Product Product::pidFromDeviceName (const juce::String& deviceName)
{
    // KeyboardModel::isItsPort() expects its argument in lower case and trimmed, so the name is
    // prepared once here for every test below.
    const auto name = deviceName.toLowerCase().trim();
    // Looked up at each call from the context in use, so the same port name can give another
    // product once that value or the current context changes.
    const int& g_forTargetDeviceQ = Context::current().upgrader.forTargetDevice;

    if (g_forTargetDeviceQ == 1)
    {
        for (const auto& row : Registry::targetRows)
            if (Registry::matches (name, row.pattern))
                return Product (row.pid);

        return {};
    }

    // Both spellings of a row are tried before the next row. "Tonvela 5S (HK III)" fits the second
    // pattern of the 135 row and never gets to "*tonvela?5s*", which would make it 113. A hit on a
    // row with 2000 also ends the search, so an excluded name is not offered to the later general
    // rows or to KeyboardModels. A model added only to KeyboardModels is found just when no
    // pattern here takes its port name first.
    for (const auto& row : Registry::generalRows)
        if (Registry::matches (name, row.pattern1) || Registry::matches (name, row.pattern2))
            return Product (row.pid);

    // A keyboard model the editor configures that the rows above do not list yet.
    for (const auto& model : KeyboardModels::all())
        if (model.isItsPort (name))
            return Product (model.pid);

    return {};
}

int Pid2Upgpid::operator() (int pid) const
{
    for (const auto& m : Registry::upgradeMappings)
        if (m.pid == pid)
            return m.upgradePid;

    // A number without a mapping is its own upgrade number, so 135 stays 135 and an unknown number
    // passes through unchanged.
    return pid;
}

bool SpecialPidQ::operator() (int pid) const
{
    return std::find (std::begin (Registry::specialPids), std::end (Registry::specialPids), pid) != std::end (Registry::specialPids);
}

bool BlhostP::operator() (int pid) const
{
    // Shares no number with the special products, so no product satisfies both this test and
    // SpecialPidQ.
    return std::find (std::begin (Registry::blhostPids), std::end (Registry::blhostPids), pid) != std::end (Registry::blhostPids);
}

} // namespace orvik
