#include "support/fixtures.h"

namespace twbq::test {
namespace {

using ReplyLimits = WithService;

// Each flood is 100 MB long, so that reading it on would show in the memory of this process.
TEST_F(ReplyLimits, AnOverlongHeadOrProxyPageFailsTheExchangeUnread) {
    ASSERT_EQ(db.open(usual()), "ok") << db.message();
    const std::tuple<std::string, const char*, const char*, const char*> cases[] = {
        {query_call, "header_line", "error 08S01", "has a header too long to read"},
        {tunnel_call, "status_line", "08001", "its reply is too long"},
        {tunnel_call, "challenges", "08001", "its reply is too long"},
        {tunnel_call, "error_page", "08001", "its reply is too long"},
    };
    for (const auto& [call, flood, failure, reason] : cases) {
        SCOPED_TRACE(flood);
        service.script(call, "'flood': '"s + flood + "'");
        std::string outcome, message;
        const std::size_t growth = peak_memory_growth([&] {
            if (call == query_call) {
                const statement stmt(db);
                outcome = stmt.execute("SELECT 1");
                message = stmt.message();
            } else {
                outcome = db.open(usual());
                message = db.message();
            }
        });
        EXPECT_THAT(outcome, HasSubstr(failure));
        EXPECT_THAT(message, HasSubstr(reason));
        EXPECT_LT(growth, 20u << 20);
        if (call == query_call) {
            EXPECT_EQ(statement(db).query("SELECT 1"), "1");
        }
        ASSERT_EQ(db.open(usual()), "ok") << db.message();
    }
    // The bounds are the head's: a body of the service may be of any size.
    EXPECT_EQ(statement(db).query("SELECT REPEAT('x', 3000000)"), std::string(3000000, 'x'));
}

}  // namespace
}  // namespace twbq::test
