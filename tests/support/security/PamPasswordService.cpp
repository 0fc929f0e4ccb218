#include "security/PamPasswordService.h"

#include <atomic>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace corvex::e2e {

namespace {

constexpr const char* serviceFolder = "/etc/pam.d";

bool PwdfileModuleInstalled() {
    std::error_code error;
    for (const auto& libraryFolder : std::filesystem::directory_iterator(
             "/usr/lib", std::filesystem::directory_options::none, error))
        if (std::filesystem::exists(libraryFolder.path() / "security/pam_pwdfile.so", error))
            return true;
    return false;
}

} // namespace

bool PamPasswordService::Available() {
    return PwdfileModuleInstalled() && access(serviceFolder, W_OK) == 0 && IsInstalled("openssl");
}

PamPasswordService::PamPasswordService(const std::string& user, const std::string& password) {
    if (WritePasswordFile(user, password))
        WriteServiceFile();
}

PamPasswordService::~PamPasswordService() {
    if (!serviceFile_.empty())
        std::filesystem::remove(serviceFile_);
}

// "user:hash", the hash as crypt(3) makes it (SHA-512); the password itself stays in the file
// only while openssl reads it.
bool PamPasswordService::WritePasswordFile(const std::string& user, const std::string& password) {
    const std::string plain = dir_.Path("plain");
    const std::string hash = dir_.Path("hash");
    std::ofstream(plain) << password << "\n";
    const bool hashed =
        RunToEnd({"sh", "-c", "openssl passwd -6 -stdin < '" + plain + "' > '" + hash + "'"}) == 0;
    std::filesystem::remove(plain);
    if (!hashed)
        return false;
    std::ofstream(dir_.Path("users")) << user << ":" << ReadFile(hash);
    return true;
}

// PAM looks a service up by its name in lower case: the name is made of lower-case letters
// and digits, unique by the process and a counter, and taken only where no file has it yet.
void PamPasswordService::WriteServiceFile() {
    static std::atomic<unsigned> count = 0;
    for (int attempt = 0; attempt < 100 && name_.empty(); ++attempt) {
        const std::string name =
            "corvex-e2e-" + std::to_string(getpid()) + "-" + std::to_string(count++);
        const std::string path = std::string(serviceFolder) + "/" + name;
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (fd < 0)
            continue;
        close(fd);
        serviceFile_ = path;
        std::ofstream(path) << "auth required pam_pwdfile.so pwdfile=" << dir_.Path("users") << "\n"
                            << "account required pam_permit.so\n";
        name_ = name;
    }
}

} // namespace corvex::e2e
