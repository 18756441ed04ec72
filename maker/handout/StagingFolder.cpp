/*
 * Stages files in a numbered folder inside the destination, then renames them one by one into
 * place. The constructor sets either the staging path or a problem, so problem() must be checked
 * before writing below path(). moveIntoPlace undoes its moves when one fails, and its success flag
 * tells the destructor to keep a destination the constructor created.
 */
#include "maker/handout/StagingFolder.h"

#include "maker/handout/Utf8Path.h"

namespace setup_payload {

namespace fs = std::filesystem;

StagingFolder::StagingFolder(const fs::path& destination) : m_destination(destination) {
    std::error_code error;
    if (!fs::exists(destination, error))
        m_createdDestination = fs::create_directories(destination, error);
    if (!fs::is_directory(destination, error)) {
        m_problem = "cannot create " + utf8Of(destination);
        return;
    }
    // Inside the destination, so that moving into place is a rename on the same volume. A name
    // left by an earlier run that was killed is skipped, not reused.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const fs::path candidate =
            destination / fromUtf8(".sample-request-unpacking-" + std::to_string(attempt));
        // An existing folder gives false without an error, so with number 0 taken the loop goes on
        // to 1; a real error ends it.
        if (fs::create_directory(candidate, error)) {
            m_path = candidate;
            return;
        }
        if (error)
            break;
    }
    m_problem = "cannot create a folder in " + utf8Of(destination);
}

StagingFolder::~StagingFolder() {
    std::error_code error;
    if (!m_path.empty())
        fs::remove_all(m_path, error);
    if (m_createdDestination && !m_moved)
        fs::remove(m_destination, error); // only when empty
}

std::string StagingFolder::moveIntoPlace(const std::vector<std::string>& files) {
    std::vector<fs::path> moved;
    std::vector<fs::path> createdFolders; // parents before their children
    std::string problem;
    std::error_code error;
    for (const std::string& file : files) {
        const fs::path relative = fromUtf8(file);
        fs::path folder = m_destination;
        bool placed = true;
        // For "a/b/c.txt" this makes "a", then "a/b". A folder that already exists is accepted but
        // not recorded, so the undo below leaves it alone.
        for (const fs::path& part : relative.parent_path()) {
            folder /= part;
            if (fs::create_directory(folder, error))
                createdFolders.push_back(folder);
            else if (error || !fs::is_directory(folder, error))
                placed = false;
            if (!placed)
                break;
        }
        const fs::path target = m_destination / relative;
        if (placed)
            fs::rename(m_path / relative, target, error);
        if (!placed || error) {
            problem = "cannot write " + utf8Of(target);
            break;
        }
        moved.push_back(target);
    }
    if (problem.empty()) {
        m_moved = true;
        return problem;
    }
    for (const fs::path& file : moved)
        fs::remove(file, error);
    // Children go before their parents, since remove() takes only an empty folder.
    for (auto folder = createdFolders.rbegin(); folder != createdFolders.rend(); ++folder)
        fs::remove(*folder, error);
    return problem;
}

} // namespace setup_payload
