// Takes one measurement and prints it as JSON, with a count and a CRC of what it read.
// Usage: benchmark_client floor PAGE.gz...
//        benchmark_client bound|wide DSN SQL
//        benchmark_client char|wchar|binary DSN SQL PIECE_SIZE    (0 reads the value whole)

#include <jansson.h>
#include <sql.h>
#include <sqlext.h>
#include <zlib.h>

#include <array>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The floor mode leaves crc at 0, and only the modes that read a single value fill
// get_data_seconds.
struct measurement {
    double seconds = 0;
    double get_data_seconds = 0;
    std::size_t count = 0;  ///< Of rows, or of the bytes of a single value.
    uLong crc = 0;
};

// Processor time of the whole process, all threads included; time spent waiting for a reply hardly
// shows in it.
double cpu_seconds() {
    return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
}

/// Not getrusage(), whose figure includes the process that started this one.
long peak_kilobytes() {
    std::ifstream status("/proc/self/status");
    std::string word;
    while (status >> word && word != "VmHWM:") continue;
    // If the label was not found, the stream has already failed, the read below does nothing and 0
    // is returned.
    long peak = 0;
    status >> peak;
    return peak;
}

void require(bool holds, const char* complaint) {
    if (!holds) throw std::runtime_error(complaint);
}

// Continues from the CRC so far, so the result depends on the order of the bytes but not on how
// they are split between calls.
void add_to_crc(measurement& result, std::string_view bytes) {
    result.crc = crc32_z(result.crc, reinterpret_cast<const Bytef*>(bytes.data()), bytes.size());
}

// Owns one ODBC handle. Handles must be declared parent first, because destruction in reverse
// order then frees the statement before its connection and the connection before its environment.
class odbc_handle {
public:
    odbc_handle(SQLSMALLINT type, SQLHANDLE parent) : type_(type) {
        require(SQL_SUCCEEDED(SQLAllocHandle(type, parent, &handle_)), "SQLAllocHandle failed");
    }
    odbc_handle(const odbc_handle&) = delete;
    ~odbc_handle() {
        // A connection has to be disconnected before it can be freed.
        if (type_ == SQL_HANDLE_DBC) SQLDisconnect(handle_);
        SQLFreeHandle(type_, handle_);
    }

    operator SQLHANDLE() const { return handle_; }

    /// False for SQL_NO_DATA; an error is thrown.
    bool check(SQLRETURN result) const {
        if (SQL_SUCCEEDED(result) || result == SQL_NO_DATA) return result != SQL_NO_DATA;
        // The preset text remains as the complaint if there is no diagnostic record to overwrite
        // it.
        SQLCHAR state[6], message[1024] = "An ODBC call failed";
        SQLGetDiagRec(type_, handle_, 1, state, nullptr, message, sizeof message, nullptr);
        throw std::runtime_error(reinterpret_cast<char*>(message));
    }

private:
    SQLSMALLINT type_;
    SQLHANDLE handle_ = nullptr;
};

// The returned view points into `room`, so it holds only until the next page is inflated there.
std::string_view inflate_page(std::string& page, std::string& room) {
    z_stream stream{};
    // Adding 16 to the window bits makes zlib expect a gzip header and trailer.
    require(inflateInit2(&stream, MAX_WBITS + 16) == Z_OK, "inflateInit2 failed");
    const std::unique_ptr<z_stream, decltype(&inflateEnd)> owner(&stream, inflateEnd);
    stream.next_in = reinterpret_cast<Bytef*>(page.data());
    stream.avail_in = static_cast<uInt>(page.size());
    stream.next_out = reinterpret_cast<Bytef*>(room.data());
    stream.avail_out = static_cast<uInt>(room.size());
    // The whole page must inflate in this one call; a page that needs more than `room` does not
    // reach Z_STREAM_END and throws.
    require(inflate(&stream, Z_FINISH) == Z_STREAM_END, "A page does not inflate");
    return {room.data(), stream.total_out};
}

measurement parse_pages(std::span<char*> paths) {
    std::vector<std::string> pages;
    for (const char* path : paths) {
        std::ifstream file(path, std::ios::binary);
        // All files are read before the clock starts, so the figure covers only inflating and
        // parsing.
        pages.emplace_back(std::istreambuf_iterator(file), std::istreambuf_iterator<char>());
    }
    std::string room(1 << 20, '\0');
    measurement result;
    const double start = cpu_seconds();
    for (std::string& page : pages) {
        const std::string_view text = inflate_page(page, room);
        json_t* document = json_loadb(text.data(), text.size(), 0, nullptr);
        result.count += json_array_size(json_object_get(document, "rows"));
        json_decref(document);
    }
    result.seconds = cpu_seconds() - start;
    return result;
}

/// The C types of the columns that workload.py makes.
constexpr std::array<SQLSMALLINT, 10> column_types = {
    SQL_C_SBIGINT,        SQL_C_SBIGINT,       SQL_C_DOUBLE, SQL_C_BIT,
    SQL_C_CHAR,           SQL_C_CHAR,          SQL_C_CHAR,   SQL_C_TYPE_DATE,
    SQL_C_TYPE_TIMESTAMP, SQL_C_TYPE_TIMESTAMP};

// Value and length lie side by side, so that an array of rows can be bound row-wise.
struct cell {
    char bytes[128];
    SQLLEN length;
};
using row = std::array<cell, column_types.size()>;

/// Each cell counts as a byte that holds its length, followed by its bytes.
void add_row(measurement& result, const row& cells) {
    // Large enough for the fixed-size copies below: a cell advances `end` by at most 1 + 127
    // bytes, less than sizeof(cell), so even the last cell's full 128-byte copy stays inside.
    char packed[sizeof cells];
    char* end = packed;
    for (const auto& [bytes, length] : cells) {
        *end++ = static_cast<char>(length);
        // A null adds only its length byte, made from -1, which keeps it distinct from an empty
        // string's 0.
        if (length == SQL_NULL_DATA) continue;
        // The driver reports the full length even when it truncates, so 128 or more means that the
        // value and its terminator did not fit. Other negative lengths become huge in the cast and
        // are refused as well.
        require(static_cast<std::size_t>(length) < sizeof bytes, "A cell was cut short");
        std::memcpy(end, bytes, sizeof bytes);  // A fixed size makes the cheaper copy.
        // Only the real length counts; the next cell overwrites the surplus that was copied.
        end += length;
    }
    add_to_crc(result, {packed, end});
    ++result.count;
}

void fetch_bound(const odbc_handle& statement, measurement& result) {
    std::vector<row> rows(1000);
    SQLULEN fetched = 0;
    const auto set = [&](SQLINTEGER attribute, auto value) {
        statement.check(
            SQLSetStmtAttr(statement, attribute, reinterpret_cast<SQLPOINTER>(value), 0));
    };
    set(SQL_ATTR_ROW_BIND_TYPE, sizeof(row));
    set(SQL_ATTR_ROW_ARRAY_SIZE, rows.size());
    set(SQL_ATTR_ROWS_FETCHED_PTR, &fetched);
    for (SQLUSMALLINT i = 0; i < column_types.size(); ++i) {
        // Only the first row's addresses are bound. The driver finds row n by adding n *
        // sizeof(row), so `rows` must not be reallocated while fetching.
        auto& [bytes, length] = rows[0][i];
        statement.check(
            SQLBindCol(statement, i + 1, column_types[i], bytes, sizeof bytes, &length));
    }
    while (statement.check(SQLFetch(statement))) {
        // The last block may be partial: 2500 rows arrive as 1000, 1000 and 500, and the stale
        // rows behind the 500 must not be counted.
        for (const row& cells : std::span(rows).first(fetched)) add_row(result, cells);
    }
}

// Fetches one row at a time and converts every column to wide text, with nothing bound. A cell
// holds 63 two-byte units and a terminator; a longer value is refused in add_row().
void fetch_wide(const odbc_handle& statement, measurement& result) {
    row cells{};
    while (statement.check(SQLFetch(statement))) {
        SQLUSMALLINT column = 0;
        for (auto& [bytes, length] : cells) {
            statement.check(
                SQLGetData(statement, ++column, SQL_C_WCHAR, bytes, sizeof bytes, &length));
        }
        add_row(result, cells);
    }
}

/// Each piece lands behind the one before, so pieces and one whole read fill the same memory.
std::size_t read_value(const odbc_handle& statement, std::string_view mode, SQLLEN piece,
                       std::string& room) {
    const auto [c_type, terminator] = mode == "char"    ? std::pair{SQL_C_CHAR, 1}
                                      : mode == "wchar" ? std::pair{SQL_C_WCHAR, 2}
                                                        : std::pair{SQL_C_BINARY, 0};
    SQLLEN size = 0, left = 0;
    if (piece == 0) piece = std::ssize(room);
    // Each full piece ends in a terminator that the next piece overwrites. With "char" and a piece
    // of 1000, a value of 2500 bytes is read at offsets 0, 999 and 1998; the last call reports 502
    // bytes left, and 1998 + 502 gives 2500.
    for (; size + piece <= std::ssize(room); size += piece - terminator) {
        const SQLRETURN result = SQLGetData(statement, 1, c_type, &room[size], piece, &left);
        require(statement.check(result), "The value ends too soon");
        // A truncated piece returns SQL_SUCCESS_WITH_INFO, so plain SQL_SUCCESS marks the last
        // one, whose `left` is exactly what it delivered.
        if (result == SQL_SUCCESS) return size + left;
    }
    throw std::runtime_error("The value is too long");
}

measurement run_query(std::string_view mode, std::span<char*> arguments) {
    const bool many_rows = mode == "bound" || mode == "wide";
    require(arguments.size() == (many_rows ? 2 : 3), "Wrong number of arguments");
    const auto text = [&](std::size_t i) { return reinterpret_cast<SQLCHAR*>(arguments[i]); };
    const odbc_handle environment(SQL_HANDLE_ENV, nullptr);
    // The version must be set before a connection can be allocated from the environment.
    environment.check(SQLSetEnvAttr(environment, SQL_ATTR_ODBC_VERSION,
                                    reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0));
    const odbc_handle connection(SQL_HANDLE_DBC, environment);
    connection.check(SQLConnect(connection, text(0), SQL_NTS, nullptr, 0, nullptr, 0));
    const odbc_handle statement(SQL_HANDLE_STMT, connection);
    // Allocated and zeroed before the clock starts, so it costs no measured time, though it does
    // count towards the peak memory.
    std::string room(many_rows ? 0 : 129 << 20, '\0');  // Enough for 64 MB as wide text.

    measurement result;
    const double start = cpu_seconds();
    statement.check(SQLExecDirect(statement, text(1), SQL_NTS));
    if (many_rows) {
        (mode == "bound" ? fetch_bound : fetch_wide)(statement, result);
    } else {
        statement.check(SQLFetch(statement));
        // Splits off the time of the SQLGetData calls from that of executing and fetching, which
        // `seconds` includes as well.
        const double fetched = cpu_seconds();
        result.count = read_value(statement, mode, std::stol(arguments[2]), room);
        result.get_data_seconds = cpu_seconds() - fetched;
    }
    statement.check(SQLFreeStmt(statement, SQL_CLOSE));
    result.seconds = cpu_seconds() - start;
    // Computed after the clock has stopped, unlike the CRC of the row modes, which add_row()
    // updates within the measured time.
    if (!many_rows) add_to_crc(result, {room.data(), result.count});
    return result;
}

}  // namespace

// The handler covers the whole body, so any failure ends as one line on standard error and exit
// status 1, with no JSON printed for a failed measurement.
int main(int argc, char** argv) try {
    require(argc > 2, "Too few arguments");
    const std::string_view mode = argv[1];
    const std::span arguments(argv + 2, argv + argc);
    const measurement result =
        mode == "floor" ? parse_pages(arguments) : run_query(mode, arguments);
    std::cout << "{\"seconds\": " << result.seconds
              << ", \"get_data_seconds\": " << result.get_data_seconds
              << ", \"count\": " << result.count << ", \"crc\": " << result.crc
              << ", \"peak_kb\": " << peak_kilobytes() << "}\n";
} catch (const std::exception& error) {
    std::cerr << "benchmark_client: " << error.what() << '\n';
    return 1;
}
