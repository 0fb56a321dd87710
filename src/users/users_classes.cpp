// The class records of the users folder: the users manager, its error texts and its exception
// object.
#include "module/class_registrar.h"
#include "platform/core/exception_object.h"
#include "users/user_mngr.h"
#include "users/user_mngr_error_text.h"
#include "users/user_mngr_exception.h"

namespace korvane {

namespace {
const ClassRegistrar user_mngr_record{
    core::make_class_record(CLSID_UserMngr, &core::create_instance<UserMngr>)};
const ClassRegistrar user_mngr_error_text_record{core::make_class_record(
    CLSID_UserMngrErrorText, &core::create_instance<UserMngrErrorText>, 1)};
const ClassRegistrar user_mngr_exception_record{core::make_class_record(
    UserMngrException::kind_id, &core::exception_object_creator<UserMngrException::kind_id>)};
}  // namespace

}  // namespace korvane
