// A new data file filled under a name of its own. The engine keeps a journal ("-journal") and a
// lock file (".lck") beside a data file; a fill that a kill interrupted leaves all three, and a
// journal left beside a name is played back into whatever file next has that name, so all three
// go before a new file is made there.
#include "infobase/fresh_data_file.h"

#include "dataaccess/file_engine_storage.h"
#include "infobase/engine_instance.h"
#include "infobase/infobase_exception.h"
#include "infobase/infobase_support.h"
#include "interfaces/db_schema.h"
#include "interfaces/engine_connection.h"
#include "module/module_instance.h"
#include "platform/core/file_system.h"
#include "platform/core/serializable_object.h"

namespace korvane {

namespace {

constexpr const char16_t* probe_file_name = u"__aa__";
constexpr const char16_t* companion_suffixes[] = {u"-journal", u".lck"};

core::URL with_suffix(const core::URL& url, const char16_t* suffix) {
    return core::URL(url.scheme(), url.path() + suffix);
}

void remove_quietly(const core::URL& url) {
    try {
        core::current_file_system()->remove(url, nullptr);
    } catch (const core::FileException&) {
        // Missing already, or still held by a live connection: then it is not a leftover.
    }
}

}  // namespace

void FreshDataFile::removeWithCompanions(const core::URL& url) {
    // The journal first: without it a half-written file is only a damaged file, never replayed.
    remove_quietly(with_suffix(url, companion_suffixes[0]));
    remove_quietly(url);
    remove_quietly(with_suffix(url, companion_suffixes[1]));
}

FreshDataFile::FreshDataFile(const core::URL& url, const core::Locale& locale) : url_(url) {
    removeWithCompanions(url_);
    engine_ = create_engine_instance();
    auto adapter = FileEngineStorage::create();
    adapter->setEngineConnection(engine_.get());
    storage_ = core::InterfacePtr<IEngineConnection>(adapter.get());
    try {
        engine_->create(core::from_utf8(url_.nativePath()), locale);
        for (const char16_t* name : infobase_storage_names) {
            storage_->createFile(name, probe_file_name);
            storage_->removeFiles(name, probe_file_name, {});
        }
        auto schema = create_module_instance<core::ISerializableObject>(CLSID_DBSchema);
        if (!schema) throw InfoBaseException(infobase_error_component, {});
        storage_->writeStoredObject(u"DBSchema", schema.get());
    } catch (...) {
        close();
        removeWithCompanions(url_);
        throw;
    }
}

FreshDataFile::~FreshDataFile() {
    try {
        close();
    } catch (...) {
    }
    if (!kept_) removeWithCompanions(url_);
}

void FreshDataFile::close() {
    if (!engine_) return;
    storage_ = nullptr;
    core::InterfacePtr<lodrix::IDatabase> engine = std::move(engine_);
    if (engine->isOpen()) engine->close();
    remove_quietly(with_suffix(url_, companion_suffixes[1]));
}

void FreshDataFile::putInPlace(const core::URL& target) {
    close();
    core::current_file_system()->move(url_, target);
    kept_ = true;
}

bool FreshDataFile::movedAway() const {
    core::InterfacePtr<core::IFileIterator> found;
    try {
        core::current_file_system()->find(found, url_, nullptr);
    } catch (const core::FileException& e) {
        return e.code() == 1 || e.code() == 2;
    }
    return !found;
}

}  // namespace korvane
