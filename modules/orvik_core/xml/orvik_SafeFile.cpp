namespace orvik
{

bool SafeFile::replaceWithData (const juce::File& file, const void* data, size_t size)
{
    if (file == juce::File() || file.isDirectory() || ! file.getParentDirectory().createDirectory())
        return false;

    juce::TemporaryFile temp (file);

    {
        juce::FileOutputStream out (temp.getFile());

        if (! out.openedOk() || ! out.write (data, size))
            return false;

        out.flush();

        if (out.getStatus().failed())
            return false;
    }

    juce::MemoryBlock written;

    if (! temp.getFile().loadFileAsData (written) || written.getSize() != size
         || (size > 0 && std::memcmp (written.getData(), data, size) != 0))
        return false;

    return temp.overwriteTargetFileWithTemporary();
}

} // namespace orvik
