#include "runtime/bq_hand.h"

#include "runtime/bq_env.h"

namespace twbq {

bq_environment& extract_environment(bq_handle_header& handle) {
    return handle.parent ? extract_environment(*handle.parent)
                         : static_cast<bq_environment&>(handle);
}

bq_connection* extract_connection(bq_handle_header& handle) {
    auto* connection = handle_as<bq_connection>(&handle);
    return connection ? connection : handle_as<bq_connection>(handle.parent);
}

}  // namespace twbq
