#pragma once

namespace orvik
{

//==============================================================================
/** A product of the maker, known by its product identifier (PID); 2000 is "Unknown". */
class Product
{
public:
    enum PID : juce::int32
    {
        unknown = PID_UNKNOWN
    };

    Product() = default;
    Product (const PID& p) : pid (p) {}
    Product (const int& p) : pid ((PID) p) {}
    Product (const Product&) = default;
    Product& operator= (const Product&) = default;

    operator PID() const                        { return isValid() ? pid : unknown; }
    operator int() const                        { return (int) pid; }
    bool operator== (const int& other) const    { return (int) pid == other; }

    bool isValid() const                        { return validPID ((int) pid); }
    bool isUnknown() const                      { return (int) pid == PID_UNKNOWN; }

    static bool validPID (int p)                { return p != PID_UNKNOWN; }

    /** The product's display name; "Unknown" for a PID the registry does not know. */
    static juce::String getName (PID p);

    /** The product behind a MIDI port name. */
    static Product pidFromDeviceName (const juce::String& name);

    /** Fills the tree with the firmware catalogue's entries for the PID. */
    static juce::Result fetchAvailableFirmwares (int pid, juce::ValueTree& tree);

    /** The second half of fetchAvailableFirmwares: parses a catalogue document as the server
        sent it and keeps the entries for pid. tree is only changed when the document is read. */
    static juce::Result readCatalogue (const juce::MemoryBlock& body, int pid, juce::ValueTree& tree);

    /** The catalogue kept from the last time it was fetched (see FirmwareCache), read as
        fetchAvailableFirmwares reads the server's; fetched is set to when it was fetched. */
    /** Whether a failed fetchAvailableFirmwares means the server could not be reached or
        gave no readable answer (rather than having nothing for the product). */
    static bool serverWasUnreachable (const juce::Result& fetched);

    static juce::Result readKeptCatalogue (int pid, juce::ValueTree& tree, juce::Time& fetched);

private:
    PID pid = unknown;
};

//==============================================================================
/** The PID under which a device of this product is addressed in the upgrade-mode request. */
struct Pid2Upgpid    { int operator() (int pid) const; };

/** True for the target-device models. */
struct SpecialPidQ   { bool operator() (int pid) const; };

/** True for the models whose firmware is written by the boot-loader host tool. */
struct BlhostP       { bool operator() (int pid) const; };

struct Eq            { bool operator() (int value, PID_S pid) const noexcept                 { return value == (int) pid; } };
struct InRange       { bool operator() (int value, int low, int high) const noexcept        { return low <= value && value <= high; } };

inline constexpr Pid2Upgpid pid2Upgpid {};
inline constexpr SpecialPidQ specialPidQ {};
inline constexpr BlhostP blhostP {};
inline constexpr Eq eq {};
inline constexpr InRange inRange {};

//==============================================================================
/** The registry's tables, for anyone who must check them as a whole. */
namespace Registry
{
    struct NameRow      { const char* pattern1; const char* pattern2; int pid; };
    struct PatternRow   { const char* pattern; int pid; };
    struct NamedPid     { int pid; const char* name; };
    struct PidMapping   { int pid; int upgradePid; };

    extern const NameRow generalRows[54];
    extern const PatternRow targetRows[16];
    extern const NamedPid generalNames[50];
    extern const NamedPid targetNames[11];
    extern const PidMapping upgradeMappings[17];
    extern const int specialPids[11];
    extern const int blhostPids[2];

    /** Case-insensitive whole-name wildcard match, as every registry test uses it. */
    bool matches (const juce::String& name, const char* pattern);
}

} // namespace orvik
