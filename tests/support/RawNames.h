#pragma once

// Folder entries whose names are raw bytes, made and removed through the system's own calls: the
// framework's files misread names that are not UTF-8, so neither a juce::File nor a juce::String
// is ever made of them here. Whatever was made is removed again (children before their folders)
// when the object goes or `removeAll` is called, so that a scratch folder can then be deleted
// through the framework.
#include <juce_core/juce_core.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace varn::test
{
// Names as archives made on other systems unpack them: Latin-1 "Caf\xe9" and "Na\xefve", a lead
// byte at the very end (which the framework reads past), a lone continuation byte, a surrogate
// and an overlong form.
inline const std::vector<std::string>& badNameStems()
{
    static const std::vector<std::string> stems { "Caf\xe9", "Na\xefve", "x\xc3", "\x80lone", "s\xed\xa0\x80", "\xc0\xaf" };
    return stems;
}

class RawNames
{
public:
    RawNames() = default;
    RawNames (const RawNames&) = delete;
    RawNames& operator= (const RawNames&) = delete;
    ~RawNames() { removeAll(); }

    static std::string pathIn (const juce::File& folder, const std::string& name)
    {
        return folder.getFullPathName().toStdString() + "/" + name;
    }

    // A file at the path (its folders must exist) holding the bytes.
    void file (const std::string& path, const std::string& content = {})
    {
        const int fd = ::open (path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
        ASSERT_GE (fd, 0) << "could not make a raw-named file";
        if (! content.empty())
        {
            EXPECT_EQ (::write (fd, content.data(), content.size()), (ssize_t) content.size());
        }
        ::close (fd);
        made.push_back ({ path, false });
    }

    void folder (const std::string& path)
    {
        ASSERT_EQ (::mkdir (path.c_str(), 0700), 0) << "could not make a raw-named folder";
        made.push_back ({ path, true });
    }

    // Moves a file the framework wrote to a raw path (removed with the others).
    void moveTo (const juce::File& from, const std::string& path)
    {
        ASSERT_EQ (::rename (from.getFullPathName().toRawUTF8(), path.c_str()), 0) << "could not move to a raw name";
        made.push_back ({ path, false });
    }

    void removeAll()
    {
        for (auto it = made.rbegin(); it != made.rend(); ++it)
            it->isFolder ? ::rmdir (it->path.c_str()) : ::unlink (it->path.c_str());
        made.clear();
    }

private:
    struct Made
    {
        std::string path;
        bool isFolder;
    };
    std::vector<Made> made;
};

// A path text holding the raw bytes, as the framework hands a dropped or chosen path on.
inline juce::String rawPathText (const std::string& path)
{
    return juce::String (juce::CharPointer_UTF8 (path.c_str()));
}
} // namespace varn::test
