// An in-memory tree of folders and files that can be listed and read. Reading a
// file moves the fake clock by that file's time, so speeds come out exact.
#pragma once

#include "core/errors.h"
#include "core/interfaces.h"
#include "fakeclock.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace kalderyn::fakes {

// Two maps carry the tree: one holds each folder's entries for listing and lookup, the other holds
// what opening a path serves. Adding a file fills both, so a listed size and the bytes really read
// can be made to differ. Listing, lookup and opening log the paths asked for, failed ones
// included, so a test can check them afterwards. Paths start with "/", and the clock may be null,
// in which case reading takes no time.
class FakeFileSystem : public core::DirectoryLister, public core::FileReader {
public:
    explicit FakeFileSystem(FakeClock* clock = nullptr) : m_clock(clock) {}

    // Adds a file (parents created as plain folders); ms is its reading time.
    void addFile(const std::string& path, std::uint64_t bytes, std::uint32_t ms = 0,
                 std::uint32_t attr = core::faArchive)
    {
        add(path, bytes, attr);
        m_files[path] = {bytes, ms};
    }
    // Call this before adding anything below the folder if its attributes matter: add creates
    // missing parents with the default ones, and a later call appends a second entry.
    void addDir(const std::string& path, std::uint32_t attr = core::faDirectory) { add(path, 0, attr); }
    // Makes a file serve other than its listed size: fewer bytes (it shrank after the
    // listing) or more (endless for served = never).
    static constexpr std::uint64_t never = ~std::uint64_t{0};
    // Only the served size changes; the listing keeps the old one. The file must have been added,
    // since at throws otherwise.
    void serve(const std::string& path, std::uint64_t served) { m_files.at(path).bytes = served; }
    void remove(const std::string& path)
    {
        auto& entries = m_dirs[parentOf(path)];
        std::erase_if(entries, [&](const core::DirEntry& e) { return e.name == nameOf(path); });
        m_files.erase(path);
    }

    std::vector<core::DirEntry> list(const std::string& mask) override
    {
        ++listCalls;
        listed.push_back(mask);
        if (mask.ends_with("/*.*")) {
            // "/*.*" names the root; any other folder drops its "/*.*".
            const std::string folder = mask.size() == 4 ? std::string(1, '/') : mask.substr(0, mask.size() - 4);
            // find, unlike [], does not create the folder. A missing folder gives an empty list,
            // an existing empty one still gives "." and "..".
            auto it = m_dirs.find(folder);
            if (it == m_dirs.end())
                return {};
            std::vector<core::DirEntry> all{{".", 0, core::faDirectory}, {"..", 0, core::faDirectory}};
            all.insert(all.end(), it->second.begin(), it->second.end());
            return all;
        }
        // A mask naming a single entry is therefore logged in both listed and lookedUp.
        return lookUp(mask);
    }

    std::vector<core::DirEntry> lookUp(const std::string& path) override
    {
        lookedUp.push_back(path);
        auto it = m_dirs.find(parentOf(path));
        if (it == m_dirs.end())
            return {};
        for (const auto& e : it->second)
            if (e.name == nameOf(path))
                return {e};
        return {};
    }

    std::unique_ptr<core::OpenFile> open(const std::string& path) override
    {
        opened.push_back(path);
        auto it = m_files.find(path);
        if (it == m_files.end()) {
            if (m_dirs.count(path))
                throw core::IoError("Accès au fichier refusé", path);
            throw core::IoError("Fichier introuvable", path);
        }
        return std::make_unique<File>(it->second, m_clock, bytesServed);
    }

    std::vector<std::string> opened;
    std::vector<std::string> listed;
    std::vector<std::string> lookedUp;
    std::uint64_t bytesServed = 0; // by every read of every file
    int listCalls = 0;

private:
    struct Data {
        std::uint64_t bytes;
        std::uint32_t ms;
    };
    // Works on its own copy of Data, so a later serve or remove leaves an open file unchanged. It
    // counts into the file system's bytesServed by reference and must not outlive it.
    class File : public core::OpenFile {
    public:
        File(Data data, FakeClock* clock, std::uint64_t& served)
            : m_left(data.bytes), m_ms(data.ms), m_clock(clock), m_served(served)
        {
        }
        std::size_t read(std::span<std::byte> buffer) override
        {
            // The first read takes the file's whole time; clearing m_ms makes the later ones free.
            if (m_clock && m_ms) {
                m_clock->advance(m_ms);
                m_ms = 0;
            }
            // With 10 bytes left and a buffer of 4, the reads return 4, 4, 2, then 0. The buffer's
            // contents are not written.
            const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(m_left, buffer.size()));
            if (m_left != never)
                m_left -= n;
            m_served += n;
            return n;
        }
        void close() override {}
        bool cacheDropped() const override { return true; }

    private:
        std::uint64_t m_left;
        std::uint32_t m_ms;
        FakeClock* m_clock;
        std::uint64_t& m_served;
    };

    static std::string parentOf(const std::string& path)
    {
        const auto slash = path.rfind('/');
        return slash == 0 ? "/" : path.substr(0, slash);
    }
    static std::string nameOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

    void add(const std::string& path, std::uint64_t bytes, std::uint32_t attr)
    {
        const std::string parent = parentOf(path);
        // Recursion builds the chain from the top: "/a/b/c" adds "/a", then "/a/b". The root has
        // no entry of its own and ends it.
        if (parent != "/" && !m_dirs.count(parent))
            addDir(parent);
        m_dirs[parent].push_back({nameOf(path), bytes, attr});
        // Creates the folder's empty list, so that it can be listed before it has children.
        if (attr & core::faDirectory)
            m_dirs[path];
    }

    FakeClock* m_clock;
    std::map<std::string, std::vector<core::DirEntry>> m_dirs;
    std::map<std::string, Data> m_files;
};

} // namespace kalderyn::fakes
