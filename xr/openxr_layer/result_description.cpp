#include "xr/openxr_layer/result_description.h"

#include <fmt/format.h>

namespace openxr_layer {

std::string result_description(XrResult result) {
  switch (result) {
    case XR_SUCCESS:
      return "function successfully completed";
    case XR_TIMEOUT_EXPIRED:
      return "the specified timeout time occurred before the operation could complete";
    case XR_SESSION_LOSS_PENDING:
      return "the session will be lost soon";
    case XR_EVENT_UNAVAILABLE:
      return "no event was available";
    case XR_SESSION_NOT_FOCUSED:
      return "the session is not in the focused state";
    case XR_FRAME_DISCARDED:
      return "a frame has been discarded from composition";
    case XR_ERROR_VALIDATION_FAILURE:
      return "the function usage was invalid in some way";
    case XR_ERROR_RUNTIME_FAILURE:
      return "the runtime failed to handle the function in an unexpected way that is not covered "
             "by another error result";
    case XR_ERROR_OUT_OF_MEMORY:
      return "a memory allocation has failed";
    case XR_ERROR_API_VERSION_UNSUPPORTED:
      return "the runtime does not support the requested API version";
    case XR_ERROR_INITIALIZATION_FAILED:
      return "initialization of object could not be completed";
    case XR_ERROR_FUNCTION_UNSUPPORTED:
      return "the requested function was not found or is otherwise unsupported";
    case XR_ERROR_FEATURE_UNSUPPORTED:
      return "the requested feature is not supported";
    case XR_ERROR_EXTENSION_NOT_PRESENT:
      return "a requested extension is not supported";
    case XR_ERROR_LIMIT_REACHED:
      return "the runtime supports no more of the requested resource";
    case XR_ERROR_SIZE_INSUFFICIENT:
      return "the supplied size was smaller than required";
    case XR_ERROR_HANDLE_INVALID:
      return "a supplied object handle was invalid";
    case XR_ERROR_INSTANCE_LOST:
      return "the XrInstance was lost or could not be found";
    case XR_ERROR_SESSION_RUNNING:
      return "the session is already running";
    case XR_ERROR_SESSION_NOT_RUNNING:
      return "the session is not yet running";
    case XR_ERROR_SESSION_LOST:
      return "the XrSession was lost";
    case XR_ERROR_SYSTEM_INVALID:
      return "the provided XrSystemId was invalid";
    case XR_ERROR_PATH_INVALID:
      return "the provided XrPath was not valid";
    case XR_ERROR_PATH_COUNT_EXCEEDED:
      return "the maximum number of supported semantic paths has been reached";
    case XR_ERROR_PATH_FORMAT_INVALID:
      return "the semantic path character format is invalid";
    case XR_ERROR_PATH_UNSUPPORTED:
      return "the semantic path is unsupported";
    case XR_ERROR_LAYER_INVALID:
      return "the layer was NULL or otherwise invalid";
    case XR_ERROR_LAYER_LIMIT_EXCEEDED:
      return "the number of specified layers is greater than the supported number";
    case XR_ERROR_SWAPCHAIN_RECT_INVALID:
      return "the image rect was negatively sized or otherwise invalid";
    case XR_ERROR_SWAPCHAIN_FORMAT_UNSUPPORTED:
      return "the image format is not supported by the runtime or platform";
    case XR_ERROR_ACTION_TYPE_MISMATCH:
      return "the API used to retrieve an action's state does not match the action's type";
    case XR_ERROR_SESSION_NOT_READY:
      return "the session is not in the ready state";
    case XR_ERROR_SESSION_NOT_STOPPING:
      return "the session is not in the stopping state";
    case XR_ERROR_TIME_INVALID:
      return "the provided XrTime was zero, negative, or out of range";
    case XR_ERROR_REFERENCE_SPACE_UNSUPPORTED:
      return "the specified reference space is not supported by the runtime or system";
    case XR_ERROR_FILE_ACCESS_ERROR:
      return "the file could not be accessed";
    case XR_ERROR_FILE_CONTENTS_INVALID:
      return "the file's contents were invalid";
    case XR_ERROR_FORM_FACTOR_UNSUPPORTED:
      return "the specified form factor is not supported by the current runtime or platform";
    case XR_ERROR_FORM_FACTOR_UNAVAILABLE:
      return "the specified form factor is supported, but the device is currently not available";
    case XR_ERROR_API_LAYER_NOT_PRESENT:
      return "a requested API layer is not present or could not be loaded";
    case XR_ERROR_CALL_ORDER_INVALID:
      return "the call was made without having made a previously required call";
    case XR_ERROR_GRAPHICS_DEVICE_INVALID:
      return "the given graphics device is not in a valid state";
    case XR_ERROR_POSE_INVALID:
      return "the supplied pose was invalid with respect to the requirements";
    case XR_ERROR_INDEX_OUT_OF_RANGE:
      return "the supplied index was outside the range of valid indices";
    case XR_ERROR_VIEW_CONFIGURATION_TYPE_UNSUPPORTED:
      return "the specified view configuration type is not supported by the runtime or platform";
    case XR_ERROR_ENVIRONMENT_BLEND_MODE_UNSUPPORTED:
      return "the specified environment blend mode is not supported by the runtime or platform";
    case XR_ERROR_NAME_DUPLICATED:
      return "the name provided was a duplicate of an already-existing resource";
    case XR_ERROR_NAME_INVALID:
      return "the name provided was invalid";
    case XR_ERROR_ACTIONSET_NOT_ATTACHED:
      return "a referenced action set is not attached to the session";
    case XR_ERROR_ACTIONSETS_ALREADY_ATTACHED:
      return "the session already has attached action sets";
    case XR_ERROR_LOCALIZED_NAME_DUPLICATED:
      return "the localized name provided was a duplicate of an already-existing resource";
    case XR_ERROR_LOCALIZED_NAME_INVALID:
      return "the localized name provided was invalid";
    case XR_ERROR_GRAPHICS_REQUIREMENTS_CALL_MISSING:
      return "the graphics requirements call was not made before calling xrCreateSession";
    case XR_ERROR_RUNTIME_UNAVAILABLE:
      return "the loader was unable to find or load a runtime";
    default:
      return fmt::format("unknown error (code {})", static_cast<int>(result));
  }
}

}  // namespace openxr_layer
