#pragma once

#include <filesystem>
#include <string>
#include <vector>

// A folder of its own inside an install folder, where the unpacker writes the payload before any
// of it is in place: a payload refused half-way leaves the install folder as it was. Plain C++,
// for the unpacker inside the customers' setup program (Windows) and the tests (Linux).
namespace setup_payload {

class StagingFolder {
public:
    // Creates `destination` when it is missing, and a fresh folder inside it.
    explicit StagingFolder(const std::filesystem::path& destination);
    // Removes the staging folder and whatever is still in it; a destination the constructor
    // created is removed again when it stayed empty.
    ~StagingFolder();
    StagingFolder(const StagingFolder&) = delete;
    StagingFolder& operator=(const StagingFolder&) = delete;

    // Empty when the folder could be made; otherwise what failed.
    const std::string& problem() const { return m_problem; }
    const std::filesystem::path& path() const { return m_path; }

    // Moves `files` ('/'-separated, relative) from the staging folder to the same place in the
    // destination, replacing what is there. All or nothing: when one cannot be moved, those
    // already moved are removed again (a file they replaced is gone with them) and the problem
    // is returned.
    std::string moveIntoPlace(const std::vector<std::string>& files);

private:
    std::filesystem::path m_destination;
    std::filesystem::path m_path;
    std::string m_problem;
    bool m_createdDestination = false;
    bool m_moved = false;
};

} // namespace setup_payload
