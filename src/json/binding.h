#pragma once

#include "json/reader.h"
#include "json/writer.h"

#include <array>
#include <bit>
#include <limits>
#include <span>

// How C++ types meet a Reader and a Writer. The templates only say where things are: a record becomes a table of its
// members, and all that can go wrong with it is ordinary code in binding.cpp.
namespace velmora::json {

// Specialised for each record with json::record(…).
template <typename T>
inline constexpr std::nullptr_t schema = nullptr;

template <typename T>
concept Record = !std::is_null_pointer_v<decltype(schema<T>)>;

namespace detail {

enum class Presence { Required, RequiredInArray, Optional, Extra };

struct Member {
    std::string_view key;
    Presence presence;
    size_t offset;
    ReadFunction read;
    WriteFunction write;
};

struct RecordType {
    RecordType(std::string_view record_name, std::span<const Member> declared);

    std::string_view name;
    std::span<const Member> members;
    std::optional<size_t> extra_offset; // Of the Object that keeps undeclared keys.
};

inline constexpr size_t MOST_MEMBERS = 64;

struct IntegerType {
    std::string_view name;
    int64_t min;
    uint64_t max;
};

template <std::integral T>
constexpr IntegerType integer_type()
{
    constexpr std::array<std::string_view, 4> SIGNED{"i8", "i16", "i32", "i64"};
    constexpr std::array<std::string_view, 4> UNSIGNED{"u8", "u16", "u32", "u64"};
    return {(std::is_signed_v<T> ? SIGNED : UNSIGNED)[std::countr_zero(sizeof(T))], std::numeric_limits<T>::min(),
        std::numeric_limits<T>::max()};
}

Result<> read_plain(Reader& reader, bool& target);
Result<> read_plain(Reader& reader, double& target);
Result<> read_plain(Reader& reader, std::string& target);
Result<> read_plain(Reader& reader, Value& target);
Result<> read_plain(Reader& reader, Object& target);
// In two's complement when it is negative.
Result<uint64_t> read_integer(Reader& reader, const IntegerType& type);
Result<> read_count(Reader& reader, void* target);
Result<> read_list(Reader& reader, ReadFunction append, void* list);
Result<> read_record(Reader& reader, const RecordType& type, void* record);
void write_record(Writer& writer, const RecordType& type, const void* record);
void write_object(Writer& writer, const Object& object);

template <typename T, template <typename...> typename Template>
inline constexpr bool is_a = false;
template <template <typename...> typename Template, typename... Arguments>
inline constexpr bool is_a<Template<Arguments...>, Template> = true;

template <Record T>
const RecordType& record_type();

template <typename T>
Result<> read(Reader& reader, void* object)
{
    auto& target = *static_cast<T*>(object);
    if constexpr (Record<T>) {
        return read_record(reader, record_type<T>(), object);
    } else if constexpr (is_a<T, std::optional>) {
        if (TRY(reader.peek()) == Kind::Null)
            return reader.skip_value();
        return read<typename T::value_type>(reader, &target.emplace());
    } else if constexpr (is_a<T, std::vector>) {
        const auto append = [](Reader& from, void* list) {
            return read<typename T::value_type>(from, &static_cast<T*>(list)->emplace_back());
        };
        return read_list(reader, append, object);
    } else if constexpr (std::integral<T> && !std::same_as<T, bool>) {
        static constexpr auto TYPE = integer_type<T>();
        target = static_cast<T>(TRY(read_integer(reader, TYPE)));
        return {};
    } else {
        return read_plain(reader, target);
    }
}

template <typename T>
void write(Writer& writer, const void* object)
{
    const auto& source = *static_cast<const T*>(object);
    if constexpr (Record<T>) {
        write_record(writer, record_type<T>(), object);
    } else if constexpr (is_a<T, std::optional>) {
        if (source)
            write<typename T::value_type>(writer, &*source);
        else
            writer.value(nullptr);
    } else if constexpr (is_a<T, std::vector>) {
        writer.begin_array();
        for (const auto& element : source)
            write<typename T::value_type>(writer, &element);
        writer.end_array();
    } else if constexpr (std::same_as<T, std::string>) {
        writer.string(source);
    } else if constexpr (std::same_as<T, Object>) {
        write_object(writer, source);
    } else {
        writer.value(source);
    }
}

template <typename T, typename M>
struct Declaration {
    std::string_view key;
    M T::* pointer;
    Presence presence;
    ReadFunction special_read = nullptr;
};

template <typename T, typename M>
size_t offset_in(const T& record, M T::* pointer)
{
    return static_cast<size_t>(
        reinterpret_cast<const char*>(&(record.*pointer)) - reinterpret_cast<const char*>(&record));
}

template <typename T, typename M>
Member to_member(const T& record, const Declaration<T, M>& declared)
{
    return {declared.key, declared.presence, offset_in(record, declared.pointer),
        declared.special_read ? declared.special_read : read<M>, write<M>};
}

template <typename MakeMembers>
struct Schema {
    std::string_view name;
    MakeMembers make_members;
};

template <Record T>
const RecordType& record_type()
{
    static const auto members = schema<T>.make_members(T{});
    static const RecordType type(schema<T>.name, members);
    return type;
}

} // namespace detail

// A member that must be given.
template <typename T, typename M>
constexpr detail::Declaration<T, M> required(std::string_view key, M T::* member)
{
    return {key, member, detail::Presence::Required};
}

// A member that is null when its key is absent. The array form must hold it all the same.
template <typename T, typename M>
constexpr detail::Declaration<T, M> nullable(std::string_view key, M T::* member)
{
    static_assert(detail::is_a<M, std::optional> || std::same_as<M, Value>);
    return {key, member, detail::Presence::RequiredInArray};
}

// A member that keeps the struct's initial value when it is not given.
template <typename T, typename M>
constexpr detail::Declaration<T, M> defaulted(std::string_view key, M T::* member)
{
    return {key, member, detail::Presence::Optional};
}

// A required number of things; error texts call its type "usize".
template <typename T>
constexpr detail::Declaration<T, uint64_t> count(std::string_view key, uint64_t T::* member)
{
    return {key, member, detail::Presence::Required, detail::read_count};
}

// Comes last. Keeps the undeclared keys, which are written after the declared ones. Such a record has no array form.
template <typename T>
constexpr detail::Declaration<T, Object> extra(Object T::* member)
{
    return {{}, member, detail::Presence::Extra};
}

// The members in the order in which they are written, and in which the array form holds them.
template <typename T, typename... M>
constexpr auto record(std::string_view name, detail::Declaration<T, M>... declared)
{
    static_assert(sizeof...(M) <= detail::MOST_MEMBERS);
    // Generic, so that only a file that reads or writes the record pays for compiling its table.
    const auto make_members = [=](const auto& sample) { return std::array{detail::to_member(sample, declared)...}; };
    return detail::Schema<decltype(make_members)>{name, make_members};
}

} // namespace velmora::json
