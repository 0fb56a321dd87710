// The file infobase's profiles: the container file "Z7k5.pfl" of the infobase directory, mounted
// through "k5stg" at the first request, with the infobase-wide profile "ib.pfl" and the profile of
// the user logged in at that request.
#include "infobase/file_infobase.h"
#include "infobase/infobase_service.h"
#include "infobase/infobase_support.h"
#include "interfaces/config_storage.h"
#include "module/module_instance.h"
#include "platform/core/container_scheme.h"
#include "platform/core/file_system.h"
#include "platform/core/guid_text.h"

namespace korvane {

namespace {

constexpr const char16_t* infobase_profile_name = u"ib.pfl";
// Read and write, shared with the other connections, which keep their own profiles in the file.
constexpr int profile_open_mode = core::open_read | core::open_write | core::open_share_read | core::open_share_write;

core::InterfacePtr<core::IContainerScheme> profile_scheme() {
    InfoBaseService::registerStorageScheme();
    core::InterfacePtr<core::IContainerScheme> scheme;
    if (auto registered = core::current_file_system()->getScheme(core::container_scheme_name))
        registered->queryInterface(core::IContainerScheme::iid, scheme.putVoid());
    if (!scheme) throw core::FileException(8, core::container_scheme_name);
    return scheme;
}

// A profile object of the process (the module's ProfileObject unless the host registered a profile
// class of its own), or null when neither knows the class.
core::InterfacePtr<IProfile> make_profile() { return create_module_instance<IProfile>(CLSID_Profile); }

}  // namespace

void FileInfoBase::openProfiles() {
    if (!profileStorageURL_.empty()) return;
    // Without a profile class the profiles stay null, and neither the file is made nor mounted.
    auto infoBaseProfile = make_profile();
    auto userProfile = make_profile();
    if (!infoBaseProfile || !userProfile) return;
    auto scheme = profile_scheme();
    const core::URL fileURL = directoryURL_.combine(infobase_profile_file_name);
    core::InterfacePtr<core::IFile> file;
    try {
        core::current_file_system()->open(file, fileURL, profile_open_mode);
    } catch (const core::FileException& e) {
        if (e.code() != 1) throw;
        core::current_file_system()->open(file, fileURL, profile_open_mode | core::open_create);
    }
    const core::URL mounted = scheme->mount(file.get(), 512, 0);
    if (mounted.empty()) throw core::FileException(8, fileURL.text());
    profileStorageURL_ = mounted;
    infoBaseProfile->setURL(profileStorageURL_.combine(infobase_profile_name).text());
    userProfile->setURL(profileStorageURL_.combine(core::to_string(sessionUser().user.id) + u".pfl").text());
    replaced(infoBaseProfile_, core::InterfacePtr<core::IUnknown>(infoBaseProfile.get()));
    replaced(userProfile_, core::InterfacePtr<core::IUnknown>(userProfile.get()));
}

void FileInfoBase::closeProfiles() {
    if (profileStorageURL_.empty()) return;
    replaced(infoBaseProfile_);
    replaced(userProfile_);
    const core::URL url = profileStorageURL_;
    profileStorageURL_ = core::URL();
    profile_scheme()->unmount(url);
}

core::InterfacePtr<core::IUnknown> FileInfoBase::infoBaseProfile() {
    checkLoggedIn();
    openProfiles();
    return held(infoBaseProfile_);
}

core::InterfacePtr<core::IUnknown> FileInfoBase::userProfile() {
    checkLoggedIn();
    openProfiles();
    return held(userProfile_);
}

}  // namespace korvane
