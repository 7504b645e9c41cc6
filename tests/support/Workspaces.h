#pragma once

#include <gtest/gtest.h>

#include "tonsel.h"

/** Each test starts with no settings file and the factory tables, and leaves them so. */
class WorkspaceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        settingsFile().deleteFile();
        writeFactoryTables();
    }

    void TearDown() override
    {
        settingsFile().deleteFile();
        writeFactoryTables();
    }

    static juce::File settingsFile()
    {
        return Settings::makeOptions().getDefaultFile();
    }

    /** Writes a settings file whose "modes" value is the given text. */
    static void writeSettingsValue (const juce::String& modesText)
    {
        auto options = Settings::makeOptions();
        options.doNotSave = false;
        juce::PropertiesFile file (options);
        file.setValue ("modes", modesText);
        ASSERT_TRUE (file.save());
    }

    static juce::String treeText (const juce::ValueTree& tree)
    {
        return tree.toXmlString (juce::XmlElement::TextFormat().singleLine());
    }
};
