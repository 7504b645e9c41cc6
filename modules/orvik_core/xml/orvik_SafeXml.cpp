namespace orvik
{

namespace
{
    bool startsWith (juce::String::CharPointerType p, const char* text)
    {
        for (; *text != 0; ++text, ++p)
            if (*p != (juce::juce_wchar) (unsigned char) *text)
                return false;

        return true;
    }

    void skipPast (juce::String::CharPointerType& p, const char* terminator)
    {
        while (! p.isEmpty() && ! startsWith (p, terminator))
            ++p;

        for (auto* t = terminator; *t != 0 && ! p.isEmpty(); ++t)
            ++p;
    }

    /** Where the root element starts: the first '<' that opens neither a processing
        instruction nor a comment or declaration; -1 when there is none. */
    int rootElementStart (const juce::String& text)
    {
        for (int i = text.indexOfChar ('<'); i >= 0; i = text.indexOfChar (i, '<'))
        {
            if (text.substring (i, i + 4) == "<!--")
            {
                const auto end = text.indexOf (i + 4, "-->");

                if (end < 0)
                    return -1;

                i = end + 3;
            }
            else if (text[i + 1] == '?')
            {
                const auto end = text.indexOf (i + 2, "?>");

                if (end < 0)
                    return -1;

                i = end + 2;
            }
            else if (text[i + 1] == '!')
            {
                i += 2;
            }
            else
            {
                return i;
            }
        }

        return -1;
    }

    /** Every '&' starts a whole reference: a name, a decimal or a hexadecimal number, and ';'.
        The framework's parser reads past the end of the text on a cut-off one. */
    bool referencesAreWhole (const juce::String& text)
    {
        for (int i = text.indexOfChar ('&'); i >= 0; i = text.indexOfChar (i + 1, '&'))
        {
            int j = i + 1;
            bool (*allowed) (juce::juce_wchar) = [] (juce::juce_wchar c) { return juce::CharacterFunctions::isLetterOrDigit (c) || c == '_' || c == '-' || c == '.'; };

            if (text[j] == '#')
            {
                ++j;

                if (text[j] == 'x' || text[j] == 'X')
                {
                    ++j;
                    allowed = [] (juce::juce_wchar c) { return juce::CharacterFunctions::getHexDigitValue (c) >= 0; };
                }
                else
                {
                    allowed = [] (juce::juce_wchar c) { return juce::CharacterFunctions::isDigit (c); };
                }
            }
            else if (! juce::CharacterFunctions::isLetter (text[j]) && text[j] != '_')
            {
                return false;
            }

            const auto start = j;

            while (j - start < 32 && allowed (text[j]))
                ++j;

            if (j == start || text[j] != ';')
                return false;
        }

        return true;
    }
}

bool SafeXml::hasTextBeforeElements (const juce::XmlElement& element)
{
    bool text = false;

    for (auto* child = element.getFirstChildElement(); child != nullptr; child = child->getNextElement())
    {
        if (child->isTextElement())
            text = true;
        else if (text || hasTextBeforeElements (*child))
            return true;
    }

    return false;
}

namespace
{
    bool namesAPropertyTwice (const juce::ValueTree& tree)
    {
        // Names are pooled, so one name is one address.
        std::vector<const void*> names;
        names.reserve ((size_t) tree.getNumProperties());

        for (int i = 0; i < tree.getNumProperties(); ++i)
            names.push_back (tree.getPropertyName (i).getCharPointer().getAddress());

        std::sort (names.begin(), names.end());

        if (std::adjacent_find (names.begin(), names.end()) != names.end())
            return true;

        for (const auto& child : tree)
            if (namesAPropertyTwice (child))
                return true;

        return false;
    }
}

juce::ValueTree SafeXml::toTree (const juce::XmlElement& element)
{
    auto tree = juce::ValueTree::fromXml (element);
    return tree.isValid() && ! namesAPropertyTwice (tree) ? tree : juce::ValueTree();
}

juce::String SafeXml::textOfBytes (const char* bytes)
{
    if (bytes == nullptr)
        return {};

    const auto size = std::strlen (bytes);

    if (isValidUtf8 (bytes, size))
        return juce::String::fromUTF8 (bytes, (int) size);

    std::string shown;

    for (size_t i = 0; i < size;)
    {
        const auto lead = (unsigned char) bytes[i];
        const size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;

        if (length > 0 && i + length <= size && isValidUtf8 (bytes + i, length))
        {
            shown.append (bytes + i, length);
            i += length;
            continue;
        }

        const char digits[] = "0123456789abcdef";
        shown += "\\x";
        shown += digits[lead >> 4];
        shown += digits[lead & 15];
        ++i;
    }

    return juce::String::fromUTF8 (shown.data(), (int) shown.size());
}

bool SafeXml::isValidUtf8 (const void* data, size_t size)
{
    const auto* p = static_cast<const juce::uint8*> (data);

    for (size_t i = 0; i < size;)
    {
        const auto lead = p[i];

        if (lead < 0x80)
        {
            ++i;
            continue;
        }

        size_t length = 0;
        juce::uint32 c = 0, least = 0;

        if ((lead & 0xE0) == 0xC0)        { length = 2; c = lead & 0x1Fu; least = 0x80; }
        else if ((lead & 0xF0) == 0xE0)   { length = 3; c = lead & 0x0Fu; least = 0x800; }
        else if ((lead & 0xF8) == 0xF0)   { length = 4; c = lead & 0x07u; least = 0x10000; }
        else                              return false;

        if (size - i < length)
            return false;

        for (size_t k = 1; k < length; ++k)
        {
            if ((p[i + k] & 0xC0) != 0x80)
                return false;

            c = (c << 6) | (p[i + k] & 0x3Fu);
        }

        // Each character in its one shortest form: the framework takes a longer form as the
        // same character but counts its bytes differently, so names read from one would not
        // come back the same when written.
        if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            return false;

        i += length;
    }

    return true;
}

bool SafeXml::isSafeText (const juce::String& text)
{
    // A text made from bytes that are not UTF-8 (a settings value, say) leads the framework's
    // character walk past its end; only its raw bytes are looked at until they are known good.
    const auto* raw = text.toRawUTF8();
    const auto bytes = std::strlen (raw);

    if (bytes > (size_t) maxBytes || ! isValidUtf8 (raw, bytes))
        return false;

    if (! referencesAreWhole (text))
        return false;

    // Processing instructions belong before the root element. Anywhere after its start the
    // framework's parser can loop for ever on one, and no file of ours
    // has one there.
    const auto root = rootElementStart (text);

    if (root >= 0 && text.indexOf (root, "<?") >= 0)
        return false;

    // Open elements by name: every one must be closed by its own end tag.
    juce::StringArray open;
    auto p = text.getCharPointer();

    auto readName = [] (juce::String::CharPointerType& q)
    {
        const auto start = q;

        while (! q.isEmpty() && ! juce::CharacterFunctions::isWhitespace (*q) && *q != '>' && *q != '/')
            ++q;

        return juce::String (start, q);
    };

    while (! p.isEmpty())
    {
        if (p.getAndAdvance() != '<')
            continue;

        if (p.isEmpty())
            return false;

        const auto next = *p;

        if (next == '/')
        {
            ++p;
            const auto name = readName (p);

            if (open.isEmpty() || open[open.size() - 1] != name)
                return false;

            open.remove (open.size() - 1);

            while (! p.isEmpty() && juce::CharacterFunctions::isWhitespace (*p))
                ++p;

            if (p.isEmpty() || *p != '>')
                return false;

            ++p;
            continue;
        }

        if (next == '?')
        {
            skipPast (p, "?>");
            continue;
        }

        if (next == '!')
        {
            if (startsWith (p, "!--"))
                skipPast (p, "-->");
            else if (startsWith (p, "![CDATA["))
                skipPast (p, "]]>");
            else
                return false;

            continue;
        }

        const auto name = readName (p);

        if (name.isEmpty())
            return false;

        juce::juce_wchar quote = 0, previous = 0;
        bool ended = false;

        while (! p.isEmpty())
        {
            const auto c = p.getAndAdvance();

            if (quote != 0)
            {
                if (c == quote)
                    quote = 0;
            }
            else if (c == '"' || c == '\'')
            {
                quote = c;
            }
            else if (c == '>')
            {
                ended = true;
                break;
            }

            previous = c;
        }

        if (! ended)
            return false;

        if (previous != '/')
        {
            open.add (name);

            if (open.size() > maxDepth)
                return false;
        }
    }

    return open.isEmpty();
}

std::unique_ptr<juce::XmlElement> SafeXml::parse (const juce::String& text)
{
    // Servers and editors often start UTF-8 text with a byte-order mark, which the
    // framework's parser refuses.
    const auto body = text[0] == (juce::juce_wchar) 0xFEFF ? text.substring (1) : text;

    if (body.isEmpty() || ! isSafeText (body))
        return {};

    return juce::parseXML (body);
}

bool SafeXml::readTextFile (const juce::File& file, juce::String& text, int limitBytes)
{
    if (! file.existsAsFile())
        return false;

    juce::FileInputStream in (file);

    if (! in.openedOk())
        return false;

    juce::MemoryBlock data;
    in.readIntoMemoryBlock (data, (ssize_t) limitBytes + 1);
    return readText (data, text, limitBytes);
}

bool SafeXml::readText (const juce::MemoryBlock& data, juce::String& text, int limitBytes)
{
    if (data.getSize() == 0 || data.getSize() > (size_t) limitBytes)
        return false;

    const auto* bytes = static_cast<const juce::uint8*> (data.getData());
    const auto size = (int) data.getSize();
    const bool utf16 = size >= 2 && ((bytes[0] == 0xFF && bytes[1] == 0xFE) || (bytes[0] == 0xFE && bytes[1] == 0xFF));

    if (! utf16)
    {
        // The text ends at a zero byte, as the framework reads it; all before it must be UTF-8.
        const auto* chars = static_cast<const char*> (data.getData());
        const auto length = (size_t) (std::find (chars, chars + size, '\0') - chars);

        if (! isValidUtf8 (chars, length))
            return false;
    }

    text = juce::String::createStringFromData (data.getData(), size);
    return true;
}

} // namespace orvik
