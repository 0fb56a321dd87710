// SelectPlanCache: the plans of batches that were one SELECT (read, checked, planned and written),
// kept by the whole batch text and everything else their planning read, so that the same batch
// run again is sent without being read and planned again. One per database component (its SELECT
// handler).
//
// Segmented, least recently used first out: a new plan waits in a short trial list and moves to
// the kept list when its text comes again; texts run once (a literal in every text: a lookup loop)
// pass through the trial list while their plans are still warm, and never push the kept plans out.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <unordered_map>
#include <vector>

#include "database/parser/statement_parser.h"
#include "interfaces/date_converter.h"
#include "interfaces/db_schema.h"
#include "interfaces/engine_connection.h"
#include "platform/core/wstring.h"
#include "stmtmodel/sql_statement_context.h"

namespace korvane {

struct SelectResultForm;  // the run stage's description of a result (run/select_statement_runner.h)

// What a plan was made for. Two keys are equal only when every part is (a part added here is
// compared by sameBesidesText too).
struct SelectPlanKey {
    struct Parameter {
        core::wstring name;
        int32_t kind = 0;
        int64_t length = 0;  // the parameter's type is BINARY of its length
        bool operator==(const Parameter&) const = default;
    };

    core::wstring text;                 // the whole batch
    std::vector<Parameter> parameters;  // the request's parameters, in name order
    const IDBSchema* schema = nullptr;  // the schema in force (the plan keeps it alive)
    uint64_t schemaVersion = 0;         // the structure manager's version
    uint64_t schemaStatements = 0;      // the component's own CREATE, DROP, RENAME, SET, ...
    bool newGenerationView = false;
    int32_t transactionDepth = 0;
    int32_t scopeDepth = 0;
    const IEngineConnection* engine = nullptr;
    int32_t dbmsKind = 0;
    int32_t yearOffset = 0;
    const IDateConverter* dates = nullptr;

    bool operator==(const SelectPlanKey&) const = default;
    // Equal in every part but the text.
    bool sameBesidesText(const SelectPlanKey& other) const;
};

// A planned SELECT: its statement context with the texts written, the parser that read it (the
// context's expressions point into it), the schema they name, and where the lexer stood after it.
struct SelectPlan {
    core::InterfacePtr<IDBSchema> schema;
    std::unique_ptr<SqlStatementParser> parser;
    SqlPtr<SqlStatementContext> context;
    int32_t endPosition = 0;
    // The form of its result, made by its first run (the runner's, set when the plan is kept).
    std::shared_ptr<SelectResultForm> resultForm;
    // A plan kept by the shape of its text: the digits of the one reference literal that its
    // written texts hold now (see SqlSelectHandler).
    core::wstring referenceDigits;
    size_t referenceEnd = 0;  // the offset after those digits in the text of the shape
    // Where those digits stand in the written texts: the level, its WHERE text (else its
    // statement text) and the offset of the first digit.
    struct ReferencePlace {
        size_t level = 0;
        bool where = false;
        size_t offset = 0;
    };
    std::vector<ReferencePlace> referencePlaces;
};

class SelectPlanCache {
public:
    static constexpr size_t default_capacity = 64;
    static constexpr size_t trial_capacity = 4;

    explicit SelectPlanCache(size_t capacity = default_capacity) : capacity_(capacity) {}

    // The plan made for this key, now the most recently used (kept from now on); null when there
    // is none.
    std::shared_ptr<SelectPlan> find(const SelectPlanKey& key);
    // Puts a new plan on trial (replacing one for the same text). A key with another schema
    // version or count of schema statements than the plans held empties the cache first: their
    // plans can never be used again.
    void store(const SelectPlanKey& key, std::shared_ptr<SelectPlan> plan);
    void clear();
    size_t size() const { return trial_.size() + kept_.size(); }

private:
    struct Entry {
        SelectPlanKey key;
        std::shared_ptr<SelectPlan> plan;
    };
    using List = std::list<Entry>;
    struct Place {
        List* list;
        List::iterator at;
    };
    void dropStale(const SelectPlanKey& key);
    void erase(const Place& place);
    // Drops the least recently used plans of a list beyond its capacity.
    void trim(List& list, size_t capacity);

    size_t capacity_;
    List trial_;  // the most recently used first
    List kept_;
    std::unordered_map<core::wstring, Place> byText_;
};

}  // namespace korvane
