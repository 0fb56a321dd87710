// The two views of a reference search: the object view (the search object's own data source and
// scroll operations) and the reference view (ReferenceListSource, the references of the current
// object). Lines are named by bookmarks that point back at their entries and are cleared when the
// entries go, so a bookmark kept by a window never reaches a freed entry.
#include <algorithm>
#include <functional>
#include <optional>

#include "globalctx/reference_search.h"
#include "globalctx/service_accessors.h"
#include "interfaces/ref_value.h"
#include "interfaces/rights.h"
#include "interfaces/table_source.h"
#include "platform/core/generic_value.h"
#include "platform/core/numeric.h"
#include "platform/core/scom_process.h"

namespace korvane {

namespace {

constexpr unsigned message_no_value = 33;
constexpr unsigned message_no_view_access = 512;

// Carries two interfaces: the views pass it around as a platform line, while the search code asks
// it for its entry. The element pointer is untyped and owns nothing, so it is good only until
// clear() nulls it.
class ObjectBookmark final : public core::Implements<core::IK5Bookmark, IObjectBookmark> {
public:
    void* element() override { return element_; }
    void setElement(void* element) override { element_ = element; }
    void clear() override { element_ = nullptr; }

private:
    void* element_ = nullptr;
};

class ReferenceBookmark final : public core::Implements<core::IK5Bookmark, IReferenceBookmark> {
public:
    void* element() override { return element_; }
    void* reference() override { return reference_; }
    int32_t kind() override { return kind_; }
    void set(void* element, void* reference, int32_t kind) override {
        element_ = element;
        reference_ = reference;
        kind_ = kind;
    }
    // Leaves kind_ as it was, so a reader must test element() or reference() for null before
    // trusting the kind.
    void clear() override {
        element_ = nullptr;
        reference_ = nullptr;
    }

private:
    void* element_ = nullptr;
    void* reference_ = nullptr;
    int32_t kind_ = 0;
};

// Entries keep their bookmarks under the search's own interfaces, while link results must be
// platform bookmarks; both are faces of one object, so this only asks for the other face.
core::InterfacePtr<core::IK5Bookmark> as_line(core::IUnknown* bookmark) {
    return core::query_interface<core::IK5Bookmark>(bookmark);
}

// The lines of a view in order, and which of them are shown: first, last, previous, next and the
// line itself by link kind; the scroll share of a line.
struct Lines {
    size_t count;
    // Called only with positions below count, and evaluated afresh on each walk, so a change of
    // the view flags or of the set takes effect without any cached state to refresh.
    std::function<bool(size_t)> shown;

    // Hidden lines are skipped in the direction of travel, and the starting line itself need not
    // be shown for Previous or Next. An empty result means there is no such line.
    std::optional<size_t> linked(std::optional<size_t> at, core::LinkType link) const {
        switch (link) {
            case core::LinkType::First:
            case core::LinkType::Last: {
                // First and Last are asked without a starting line; with one they yield nothing.
                // The other links are the reverse and need one.
                if (at) return std::nullopt;
                const bool forward = link == core::LinkType::First;
                for (size_t n = 0; n < count; ++n) {
                    // One loop serves both directions: with count 5, First tries 0, 1, 2, 3, 4 and
                    // Last tries 4, 3, 2, 1, 0, stopping at the first shown line.
                    const size_t i = forward ? n : count - 1 - n;
                    if (shown(i)) return i;
                }
                return std::nullopt;
            }
            case core::LinkType::Previous:
                if (!at) return std::nullopt;
                // The test decrements after comparing, which keeps the unsigned index from
                // wrapping: from position 3 it tries 2, 1, 0, and from position 0 the body never
                // runs.
                for (size_t i = *at; i-- > 0;)
                    if (shown(i)) return i;
                return std::nullopt;
            case core::LinkType::Next:
                if (!at) return std::nullopt;
                for (size_t i = *at + 1; i < count; ++i)
                    if (shown(i)) return i;
                return std::nullopt;
            case core::LinkType::Same:
                if (at && shown(*at)) return at;
                return std::nullopt;
            default: return std::nullopt;
        }
    }
    int32_t shownCount() const {
        int32_t n = 0;
        for (size_t i = 0; i < count; ++i) n += shown(i) ? 1 : 0;
        return n;
    }
    // The share of the other shown lines that stand before this one, from 0 at the first to 1 at
    // the last. With five lines, position 3 hidden and the line at position 1, one shown line is
    // before and two are after, giving 1/3.
    double scrollPos(std::optional<size_t> at) const {
        if (!at) return 0;
        int32_t before = 0;
        int32_t after = 0;
        for (size_t i = 0; i < count; ++i)
            if (i != *at && shown(i)) (i < *at ? before : after) += 1;
        // A line with no other shown line beside it would divide by zero, so it reports 0.
        return before + after == 0 ? 0.0 : static_cast<double>(before) / (before + after);
    }
};

}  // namespace

// The reference view: the object references, then the record references of the current object.
class ReferenceListSource final : public core::Implements<core::IK5DataSource, core::IK5ScrollInfo> {
public:
    explicit ReferenceListSource(ReferenceSearch* search) : search_(search) {}
    // A window may hold this source longer than the search object lives. Once detached, current()
    // is null, so the count is 0 and no link or position is found.
    void detach() { search_ = nullptr; }

    int32_t getSourceType() override { return 0; }
    // A line of any object of the set reads; walking and counting stay within the current object.
    bool getLineInfo(core::IK5Bookmark* line, core::LineInfo& out) override {
        if (referenceOf(line) == nullptr) return false;
        out.index = 0;
        out.level = 0;
        out.bookmark = core::InterfacePtr<core::IK5Bookmark>(line);
        return true;
    }
    bool getCellValue(core::IK5Bookmark* line, int32_t column, core::GenericValue& out) override {
        const ReferenceSearch::FoundReference* found = referenceOf(line);
        if (found == nullptr) return false;
        const ReferenceSearch::FoundReference& reference = *found;
        // search_ is used unchecked here: a line resolves only while its entry exists, and the
        // search object clears the bookmarks of its entries when it releases them.
        if (column == 0) out = core::Value(search_->referenceText(reference));
        // Pictures 0 and 1 are object references, 2 and 3 record references; the lower of each
        // pair means the source is itself to be deleted. A referencing object outside the set has
        // a null pointer and gets 1, and a record with no owner in the set gets 3.
        if (column == 1) {
            int32_t picture = 0;
            if (reference.kind == 0)
                picture = reference.referencingObject != nullptr && reference.referencingObject->toDelete ? 0 : 1;
            else
                picture = std::any_of(reference.record->owners.begin(), reference.record->owners.end(),
                                      [](const ReferenceSearch::SearchObject* o) { return o->toDelete; })
                              ? 2
                              : 3;
            out = core::Value(picture);
        }
        return true;
    }
    core::InterfacePtr<core::IK5Bookmark> getLinkedBookmark(core::IK5Bookmark* line, core::LinkType link) override {
        if (!current()) return nullptr;
        std::optional<size_t> at;
        // A null line asks for an end of the list. A line that is given but does not belong to the
        // current object must fail here, or it would be taken for a null one and restart the walk.
        if (line != nullptr) {
            at = indexOf(line);
            if (!at) return nullptr;
        }
        auto found = lines().linked(at, link);
        return found ? as_line(entry(*found)->lineBookmark(current())) : nullptr;
    }
    bool setPageSize(int32_t) override { return false; }

    // The platform's scroll information.
    int32_t getApproxLinesCnt(core::IK5Bookmark* line) override { return indexOf(line) ? lines().shownCount() : 0; }
    core::InterfacePtr<core::IK5Bookmark> getLineByScrollPos(double, core::IK5Bookmark*) override { return nullptr; }
    double getScrollPos(core::IK5Bookmark* line, core::IK5Bookmark*) override {
        auto at = indexOf(line);
        return at ? lines().scrollPos(at) : 0.0;
    }

private:
    ReferenceSearch::SearchObject* current() const { return search_ != nullptr ? search_->currentObject() : nullptr; }
    size_t count() const {
        auto* object = current();
        return object != nullptr ? object->objectRefs.size() + object->recordRefs.size() : 0;
    }
    // Joins the two lists into one run of positions: with 3 object references, position 2 is
    // objectRefs[2] and position 4 is recordRefs[1]. The caller must have a current object and
    // stay below count(), as nothing is checked here.
    ReferenceSearch::FoundReference* entry(size_t i) const {
        auto* object = current();
        if (i < object->objectRefs.size()) return &object->objectRefs[i];
        return &object->recordRefs[i - object->objectRefs.size()];
    }
    Lines lines() const {
        // The result holds a lambda over this source, so use it at once and don't store it. With
        // no current object count() is 0, and the lambda, which needs one, is never called.
        return Lines{count(), [this](size_t i) { return search_->referenceShown(*entry(i)); }};
    }
    // The found reference a bookmark names, of whichever object; null for a cleared bookmark or
    // another kind of line.
    static const ReferenceSearch::FoundReference* referenceOf(core::IK5Bookmark* line) {
        auto bookmark = core::query_interface<IReferenceBookmark>(line);
        if (!bookmark || bookmark->element() == nullptr) return nullptr;
        return static_cast<const ReferenceSearch::FoundReference*>(bookmark->reference());
    }
    // The position of a reference of the current object; nothing for any other bookmark.
    std::optional<size_t> indexOf(core::IK5Bookmark* line) const {
        auto bookmark = core::query_interface<IReferenceBookmark>(line);
        auto* object = current();
        if (!bookmark || object == nullptr || bookmark->element() != object || bookmark->reference() == nullptr)
            return std::nullopt;
        // Entries are matched by address, so each lookup walks the list in step with its length. A
        // reference listed for another object was already turned away by the element comparison.
        for (size_t i = 0; i < count(); ++i)
            if (entry(i) == bookmark->reference()) return i;
        return std::nullopt;
    }

    ReferenceSearch* search_ = nullptr;  // cleared when the search object goes
};

// The bookmark stores this entry's address, so an entry must stay where it was built; that is why
// copying is deleted and the set holds entries through unique_ptr.
ReferenceSearch::SearchObject::SearchObject() {
    bookmark = core::make_object<ObjectBookmark, IObjectBookmark>();
    bookmark->setElement(this);
}

ReferenceSearch::SearchObject::~SearchObject() {
    clearReferenceBookmarks();
    if (bookmark) bookmark->clear();
}

// FoundReference does not clear its bookmark when destroyed. Code that empties or refills either
// list while the object lives must call this first, since the bookmarks are reached through the
// entries.
void ReferenceSearch::SearchObject::clearReferenceBookmarks() {
    for (auto* list : {&objectRefs, &recordRefs})
        for (FoundReference& found : *list)
            if (found.bookmark) found.bookmark->clear();
}

// The bookmark is made once and keeps the element of the first call; later calls return the same
// one and ignore their argument. It stores this entry's address, so the list that holds the entry
// must not grow or be reordered afterwards.
IReferenceBookmark* ReferenceSearch::FoundReference::lineBookmark(SearchObject* element) {
    if (!bookmark) {
        bookmark = core::make_object<ReferenceBookmark, IReferenceBookmark>();
        bookmark->set(element, this, kind);
    }
    return bookmark.get();
}

void ReferenceSearch::finalRelease() {
    // The order matters: the list is detached while the raw pointer is still sure to be valid,
    // since dropping referenceSource_ next may destroy it. Clearing the set last runs the entry
    // destructors, which null the bookmarks that windows still hold.
    if (referenceList_ != nullptr) referenceList_->detach();
    referenceList_ = nullptr;
    referenceSource_ = nullptr;
    currentObject_ = nullptr;
    objects_.clear();
}

void* ReferenceSearch::findInterface(const core::GUID& riid) {
    // Implements is given only the edit interface, so a request for the plain data source is
    // answered here. The cast must come before the conversion to void*, because the caller will
    // use the address as that interface.
    if (riid == core::IK5DataSource::iid) return static_cast<core::IK5DataSourceEdit*>(this);
    return Implements::findInterface(riid);
}

core::InterfacePtr<core::IK5DataSource> ReferenceSearch::getReferenceSource() {
    if (!referenceSource_) {
        // One source serves every current object, as it reads currentObject_ on each call. The raw
        // pointer is kept beside the interface pointer because detach() is not part of the
        // platform interface.
        referenceList_ = new ReferenceListSource(this);
        referenceSource_ = core::InterfacePtr<core::IK5DataSource>(static_cast<core::IK5DataSource*>(referenceList_));
    }
    return referenceSource_;
}

ReferenceSearch::SearchObject* ReferenceSearch::objectOf(core::IK5Bookmark* line) {
    auto bookmark = core::query_interface<IObjectBookmark>(line);
    // The cast back from void* is valid because the SearchObject constructor stores exactly that
    // pointer type; anything else passed to setElement would break this.
    return bookmark ? static_cast<SearchObject*>(bookmark->element()) : nullptr;
}

// Outside result mode the whole set is listed. In result mode the first flag governs objects to be
// deleted and the second those that are kept.
bool ReferenceSearch::objectShown(const SearchObject& object) const {
    if (!resultMode_) return true;
    return object.toDelete ? viewFlags_[0] : viewFlags_[1];
}

// Unlike objectShown, this applies the flags whether or not result mode is on. A reference counts
// as coming from a deleted source if its referencing object, or at least one owner of its record,
// is in the set and to be deleted; with no owners any_of gives false, so the record falls under
// viewFlags_[2].
bool ReferenceSearch::referenceShown(const FoundReference& reference) const {
    bool fromDeleted = false;
    if (reference.kind == 0)
        fromDeleted = reference.referencingObject != nullptr && reference.referencingObject->toDelete;
    else
        fromDeleted = std::any_of(reference.record->owners.begin(), reference.record->owners.end(),
                                  [](const SearchObject* o) { return o->toDelete; });
    return fromDeleted ? viewFlags_[3] : viewFlags_[2];
}

IMDObject* ReferenceSearch::tableMetadata(int32_t tableNumber) {
    auto table = core::query_interface<ITableSource>(dataModel().classByTableNumber(tableNumber));
    return table ? core::query_interface<IMDObject>(table->owner()).get() : nullptr;
}

core::wstring ReferenceSearch::fullName(IMDObject* metadata) {
    core::wstring name;
    // Without metadata or the metadata service the name stays empty, and callers then build their
    // text with an empty first part. Without a current process language 0 is passed.
    auto navigator = metadata != nullptr ? get_metadata_service() : nullptr;
    core::SCOM_Process* process = core::current_process();
    if (navigator) navigator->fullName(name, metadata, process ? process->currentLanguage() : 0, true, "", false, true);
    return name;
}

core::wstring ReferenceSearch::refPresentation(const TableRecordRef& ref) {
    core::Value value = refValue(ref);
    // A reference whose value holds no object still gets a line text, taken from the message
    // resource.
    return value.isObject() ? value.toText() : load_message(message_no_value);
}

core::wstring ReferenceSearch::objectText(const SearchObject& object) {
    core::wstring text = fullName(tableMetadata(object.ref.tableNumber)) + u" " + refPresentation(object.ref);
    if (!object.status.empty()) text += u" " + object.status;
    return text;
}

core::wstring ReferenceSearch::referenceText(const FoundReference& reference) {
    if (reference.kind == 0) {
        // The right is tested before any text is built, so without it neither the table's name nor
        // the object's presentation appears; the message replaces the whole text.
        if (!userMay(reference.metadata.get(), right_ids::view)) return load_message(message_no_view_access);
        return fullName(reference.metadata.get()) + u" " + refPresentation(reference.ref);
    }
    const RecordPart& record = *reference.record;
    core::wstring text = record.text;
    // An owning object takes precedence over the value list. If its type may not be viewed, the
    // owner is left out but the record's own text remains.
    if (record.ownedByObject) {
        if (userMay(tableMetadata(record.ownerRef.tableNumber), right_ids::view))
            text += u" - " + refPresentation(record.ownerRef);
        return text;
    }
    // The first value is set off by a dash and the rest by semicolons: text "T" with values a, b
    // and c becomes "T  - a; b; c". With no values the text stays as it is.
    for (size_t i = 0; i < record.values.size(); ++i) text += (i == 0 ? u"  - " : u"; ") + record.values[i].toText();
    return text;
}

// --- the object view ---

bool ReferenceSearch::getLineInfo(core::IK5Bookmark* line, core::LineInfo& out) {
    if (objectOf(line) == nullptr) return false;
    // Index and level are 0 for every line: the list is flat, and a line is identified by its
    // bookmark, not by a number.
    out.index = 0;
    out.level = 0;
    out.bookmark = core::InterfacePtr<core::IK5Bookmark>(line);
    return true;
}

bool ReferenceSearch::getCellValue(core::IK5Bookmark* line, int32_t column, core::GenericValue& out) {
    SearchObject* object = objectOf(line);
    if (object == nullptr) return false;
    // The same column changes meaning with the mode: the user's selection before the result is
    // shown, the verdict on deletion afterwards.
    if (column == 0) out = core::Value(resultMode_ ? object->toDelete : object->selected);
    if (column == 1) out = core::Value(objectText(*object));
    // 0 is selected and to be deleted, 1 selected but kept, 2 not selected. As toDelete starts out
    // true, a newly selected object shows 0 until something clears that flag.
    if (column == 2) out = core::Value(object->selected ? (object->toDelete ? 0 : 1) : 2);
    return true;
}

// Whatever the column, an edit sets the selection flag, and a value that gives no boolean clears
// it. Result mode refuses edits, since column 0 then shows toDelete instead of the selection.
bool ReferenceSearch::setCellValue(core::IK5Bookmark* line, int32_t, const core::GenericValue& value) {
    SearchObject* object = objectOf(line);
    if (resultMode_ || object == nullptr) return false;
    object->selected = value.getBoolean().value_or(false);
    return true;
}

namespace {

template <class Objects>
std::optional<size_t> position_of(const Objects& objects, const void* object) {
    for (size_t i = 0; i < objects.size(); ++i)
        if (objects[i].get() == object) return i;
    return std::nullopt;
}

}  // namespace

core::InterfacePtr<core::IK5Bookmark> ReferenceSearch::getLinkedBookmark(core::IK5Bookmark* line, core::LinkType link) {
    std::optional<size_t> at;
    if (line != nullptr) {
        at = position_of(objects_, objectOf(line));
        // A line whose bookmark was cleared ends the walk here; passed on without a position, it
        // would make First or Last succeed as if no line had been given.
        if (!at) return nullptr;
    }
    const Lines lines{objects_.size(), [this](size_t i) { return objectShown(*objects_[i]); }};
    auto found = lines.linked(at, link);
    return found ? as_line(objects_[*found]->bookmark.get()) : nullptr;
}

int32_t ReferenceSearch::getApproxLinesCnt(core::IK5Bookmark* line) {
    // The line only has to name an object of the set; the count is the same for each such line and
    // covers just the lines that the mode and flags show.
    if (objectOf(line) == nullptr) return 0;
    const Lines lines{objects_.size(), [this](size_t i) { return objectShown(*objects_[i]); }};
    return lines.shownCount();
}

double ReferenceSearch::getScrollPos(core::IK5Bookmark* line, core::IK5Bookmark*) {
    const Lines lines{objects_.size(), [this](size_t i) { return objectShown(*objects_[i]); }};
    return lines.scrollPos(position_of(objects_, objectOf(line)));
}

// --- bookmarks as arguments ---

void ReferenceSearch::setCurrentObject(core::IK5Bookmark* bookmark) { currentObject_ = objectOf(bookmark); }

void ReferenceSearch::setCurrentObjectByLine(core::IK5DataSource* source, core::IK5Bookmark* line) {
    // Reset first, so every early return below leaves no current object and the reference view
    // empty, not still listing the previous object.
    currentObject_ = nullptr;
    if (source == nullptr || line == nullptr) return;
    core::GenericValue value;
    if (!source->getCellValue(line, 0, value)) return;
    // The line comes from some other source, so it is resolved by value: column 0 must hold a
    // reference, which is then looked up in the set.
    if (auto ref = value.getObject<IRefValue>()) currentObject_ = find(ref->reference());
}

core::InterfacePtr<core::IValue> ReferenceSearch::objectRefValue(core::IK5Bookmark* bookmark) {
    SearchObject* object = objectOf(bookmark);
    return object != nullptr ? refValue(object->ref).valueObject() : nullptr;
}

core::InterfacePtr<core::IValue> ReferenceSearch::objectRefValueByLine(core::IK5DataSource* source,
                                                                       core::IK5Bookmark* line) {
    if (source == nullptr || line == nullptr) return nullptr;
    core::GenericValue value;
    if (!source->getCellValue(line, 0, value)) return nullptr;
    auto ref = value.getObject<IRefValue>();
    SearchObject* object = ref ? find(ref->reference()) : nullptr;  // only an object of the set
    return object != nullptr ? refValue(object->ref).valueObject() : nullptr;
}

namespace {

// Does not require the entry to belong to the current object, so these queries answer for any
// reference line still alive. A cleared bookmark yields null, as clear() nulls the reference too.
const ReferenceSearch::FoundReference* reference_of(core::IK5Bookmark* bookmark) {
    auto reference = core::query_interface<IReferenceBookmark>(bookmark);
    return reference ? static_cast<const ReferenceSearch::FoundReference*>(reference->reference()) : nullptr;
}

}  // namespace

core::InterfacePtr<core::IValue> ReferenceSearch::referenceRefValue(core::IK5Bookmark* bookmark) {
    const FoundReference* reference = reference_of(bookmark);
    // Only an object reference has a referencing object to return; a record reference gives null.
    return reference != nullptr && reference->kind == 0 ? refValue(reference->ref).valueObject() : nullptr;
}

bool ReferenceSearch::isObjectReference(core::IK5Bookmark* bookmark) {
    const FoundReference* reference = reference_of(bookmark);
    return reference != nullptr && reference->kind == 0;
}

bool ReferenceSearch::canViewReference(core::IK5Bookmark* bookmark) {
    const FoundReference* reference = reference_of(bookmark);
    // The order of the tests guards the dereference. A record reference answers false whatever the
    // rights are; for an object reference the right is checked on the metadata of the table it was
    // found in.
    return reference != nullptr && reference->kind == 0 && userMay(reference->metadata.get(), right_ids::view);
}

}  // namespace korvane
