#include "json/binding.h"

#include "json/json.h"

#include <bitset>

namespace velmora::json::detail {
namespace {

using MemberSet = std::bitset<MOST_MEMBERS>;

std::string describe_scalar(const Value& value)
{
    if (value.is_null())
        return "null";
    if (value.as_string())
        return "string " + compact(value);
    if (value.as_bool())
        return fmt::format("boolean `{}`", compact(value));
    return fmt::format("{} `{}`", value.as_u64() || value.as_i64() ? "integer" : "floating point", compact(value));
}

Error wrong_type(const Reader& reader, std::string_view found, std::string_view expected)
{
    return reader.locate(fail("invalid type: {}, expected {}", found, expected));
}

// A scalar is read, to be shown in the error; an array or an object is refused before its bracket.
Result<> refuse_next(Reader& reader, std::string_view expected)
{
    switch (TRY(reader.peek())) {
    case Kind::Array:
        return wrong_type(reader, "sequence", expected);
    case Kind::Object:
        return wrong_type(reader, "map", expected);
    default:
        const auto found = TRY(reader.take_value());
        return wrong_type(reader, describe_scalar(found), expected);
    }
}

Result<> expect(Reader& reader, Kind kind, std::string_view expected)
{
    if (TRY(reader.peek()) == kind)
        return {};
    return refuse_next(reader, expected);
}

void* address_in(void* record, size_t offset)
{
    return static_cast<char*>(record) + offset;
}

const void* address_in(const void* record, size_t offset)
{
    return static_cast<const char*>(record) + offset;
}

// Keys mostly come in declared order, so the search begins behind the last one found.
std::optional<size_t> find_member(std::span<const Member> members, std::string_view key, size_t likely)
{
    if (likely < members.size() && members[likely].key == key)
        return likely;
    for (size_t index = 0; index < members.size(); ++index) {
        if (members[index].key == key)
            return index;
    }
    return std::nullopt;
}

Result<> read_undeclared(Reader& reader, const RecordType& type, void* record, std::string_view key)
{
    TRY(reader.pass_colon());
    if (!type.extra_offset)
        return reader.skip_value();
    auto& extra = *static_cast<Object*>(address_in(record, *type.extra_offset));
    return read_plain(reader, extra[std::string(key)]);
}

Result<> check_required(const Reader& reader, const RecordType& type, const MemberSet& given)
{
    for (size_t index = 0; index < type.members.size(); ++index) {
        if (!given[index] && type.members[index].presence == Presence::Required)
            return reader.locate(fail("missing field `{}`", type.members[index].key));
    }
    return {};
}

Result<> read_object_form(Reader& reader, const RecordType& type, void* record)
{
    TRY(reader.enter());
    MemberSet given;
    size_t likely = 0;
    while (const auto key = TRY(reader.next_key())) {
        const auto index = find_member(type.members, *key, likely);
        if (!index) {
            TRY(read_undeclared(reader, type, record, *key));
            continue;
        }
        const auto& member = type.members[*index];
        if (given[*index])
            return reader.locate(fail("duplicate field `{}`", member.key));
        given[*index] = true;
        likely = *index + 1;
        TRY(reader.pass_colon());
        TRY(member.read(reader, address_in(record, member.offset)));
    }
    return check_required(reader, type, given);
}

Result<> check_short_array(const Reader& reader, const RecordType& type, size_t given)
{
    const auto size = type.members.size();
    for (size_t index = given; index < size; ++index) {
        if (type.members[index].presence != Presence::Optional) {
            return reader.locate(fail("invalid length {}, expected struct {} with {} element{}", index, type.name, size,
                size == 1 ? "" : "s"));
        }
    }
    return {};
}

Result<> read_array_form(Reader& reader, const RecordType& type, void* record)
{
    TRY(reader.enter());
    for (size_t index = 0; index < type.members.size(); ++index) {
        if (!TRY(reader.next_element()))
            return check_short_array(reader, type, index);
        const auto& member = type.members[index];
        TRY(member.read(reader, address_in(record, member.offset)));
    }
    return reader.end_array();
}

void write_members(Writer& writer, const Object& members)
{
    for (const auto& [key, value] : members) {
        writer.key(key);
        writer.value(value);
    }
}

} // namespace

RecordType::RecordType(std::string_view record_name, std::span<const Member> declared)
    : name(record_name)
    , members(declared)
{
    if (declared.back().presence == Presence::Extra) {
        extra_offset = declared.back().offset;
        members = declared.first(declared.size() - 1);
    }
}

Result<> read_plain(Reader& reader, bool& target)
{
    TRY(expect(reader, Kind::Boolean, "a boolean"));
    target = *TRY(reader.take_value()).as_bool();
    return {};
}

Result<> read_plain(Reader& reader, double& target)
{
    TRY(expect(reader, Kind::Number, "f64"));
    target = *TRY(reader.take_value()).as_double();
    return {};
}

Result<> read_plain(Reader& reader, std::string& target)
{
    TRY(expect(reader, Kind::String, "a string"));
    target = TRY(reader.take_string());
    return {};
}

Result<> read_plain(Reader& reader, Value& target)
{
    target = TRY(reader.take_value());
    return {};
}

Result<> read_plain(Reader& reader, Object& target)
{
    TRY(expect(reader, Kind::Object, "a map"));
    target = std::move(*TRY(reader.take_value()).as_object());
    return {};
}

Result<uint64_t> read_integer(Reader& reader, const IntegerType& type)
{
    TRY(expect(reader, Kind::Number, type.name));
    const auto number = TRY(reader.take_value());
    if (const auto natural = number.as_u64()) {
        if (*natural <= type.max)
            return *natural;
    } else if (const auto negative = number.as_i64()) {
        if (*negative >= type.min)
            return static_cast<uint64_t>(*negative);
    } else {
        return wrong_type(reader, describe_scalar(number), type.name);
    }
    return reader.locate(fail("invalid value: {}, expected {}", describe_scalar(number), type.name));
}

Result<> read_count(Reader& reader, void* target)
{
    static constexpr IntegerType COUNT{"usize", 0, std::numeric_limits<uint64_t>::max()};
    *static_cast<uint64_t*>(target) = TRY(read_integer(reader, COUNT));
    return {};
}

Result<> read_list(Reader& reader, ReadFunction append, void* list)
{
    TRY(expect(reader, Kind::Array, "a sequence"));
    TRY(reader.enter());
    while (TRY(reader.next_element()))
        TRY(append(reader, list));
    return {};
}

Result<> read_record(Reader& reader, const RecordType& type, void* record)
{
    const auto kind = TRY(reader.peek());
    if (kind == Kind::Object)
        return read_object_form(reader, type, record);
    if (kind == Kind::Array && !type.extra_offset)
        return read_array_form(reader, type, record);
    return refuse_next(reader, fmt::format("struct {}", type.name));
}

void write_record(Writer& writer, const RecordType& type, const void* record)
{
    writer.begin_object();
    for (const auto& member : type.members) {
        writer.key(member.key);
        member.write(writer, address_in(record, member.offset));
    }
    if (type.extra_offset)
        write_members(writer, *static_cast<const Object*>(address_in(record, *type.extra_offset)));
    writer.end_object();
}

void write_object(Writer& writer, const Object& object)
{
    writer.begin_object();
    write_members(writer, object);
    writer.end_object();
}

} // namespace velmora::json::detail
