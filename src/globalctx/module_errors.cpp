// Reading the code and detail of the module's exceptions from their saved forms.
#include "globalctx/module_errors.h"

#include "platform/core/list_in_stream.h"
#include "platform/core/list_out_stream.h"

namespace korvane {

ModuleErrorFields module_error_fields(const core::Exception& e) {
    core::ListOutStream out;
    e.serialize(out);
    core::ListInStream in(out.text());
    ModuleErrorFields fields;
    in.getBeginOfList();
    in.skipItem();
    if (!in.hasMoreItems()) return fields;
    fields.code = in.getInt();
    if (e.kind() == database_exception_kind && in.hasMoreItems()) fields.detail = in.getString();
    return fields;
}

}  // namespace korvane
