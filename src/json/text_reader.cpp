/*
 * Walks through a JSON text on top of a Scanner, to serve a read function step by step, to build a
 * Value, to check a value or to skip it. The caller enters a container and asks for the next
 * element or key until there is none, reading each value in between; pass_colon() belongs between
 * a key and its value. next_item() holds the rules for commas and closing brackets for all these
 * ways. depth_ counts the containers entered through enter(), while skip_value() keeps a stack of
 * its own instead.
 */
#include "common/text.h"
#include "json/json.h"
#include "json/scanner.h"

#include <utility>

namespace velmora::json {
namespace {

// The 128th container inside one another is refused, which bounds the recursion of take_value()
// and check_value().
constexpr size_t MOST_LEVELS = 127;

constexpr std::string_view EOF_IN_LIST = "EOF while parsing a list";
constexpr std::string_view EOF_IN_OBJECT = "EOF while parsing an object";
constexpr std::string_view KEY_NOT_STRING = "key must be a string";
constexpr std::string_view TRAILING_CHARACTERS = "trailing characters";
constexpr std::string_view TRAILING_COMMA = "trailing comma";

// What next_item() must know to treat arrays and objects alike: the bracket that ends them, the
// error for a missing comma and the one for a text that ends inside. ARRAY and OBJECT are told
// apart by address, so pass them on by reference or pointer, not as copies.
struct Container {
    char closing_bracket;
    std::string_view no_separator;
    std::string_view cut_short;
};

constexpr Container ARRAY{']', "expected `,` or `]`", EOF_IN_LIST};
constexpr Container OBJECT{'}', "expected `,` or `}`", EOF_IN_OBJECT};

class TextReader final : public Reader {
public:
    explicit TextReader(std::string_view text)
        : scanner_(text)
    {
    }

    Result<Kind> peek() override
    {
        // The end of the text is turned into a blank, which peek() never gives and no case
        // matches. It reaches the default branch like a stray byte, and refuse_next() chooses the
        // message.
        switch (const char first = scanner_.peek().value_or(' ')) {
        case '"':
            return Kind::String;
        case '{':
            return Kind::Object;
        case '[':
            return Kind::Array;
        case 'n':
            return Kind::Null;
        case 't':
        case 'f':
            return Kind::Boolean;
        default:
            if (first == '-' || is_ascii_digit(first))
                return Kind::Number;
            return scanner_.refuse_next("expected value", EOF_IN_VALUE);
        }
    }

    Result<Value> take_value() override
    {
        switch (TRY(peek())) {
        case Kind::Null:
        case Kind::Boolean:
            return take_literal();
        case Kind::Number:
            return scanner_.take_number();
        case Kind::String:
            // The Value copies the text, which it must, since the view lasts only until the next
            // string.
            return TRY(take_string());
        case Kind::Array:
            return take_array();
        case Kind::Object:
            return take_object();
        }
        std::unreachable();
    }

    // Without recursion, so that a value nobody asked for may nest as deep as it likes.
    Result<> skip_value() override
    {
        // The containers still open, innermost last. For [{"a":1}] both brackets are pushed and
        // the key is skipped; after the 1, next_item() meets the closing brace and then the
        // closing bracket, which empties the stack and ends the loop.
        std::vector<const Container*> open;
        do {
            const auto* entered = TRY(skip_scalar_or_bracket());
            if (entered)
                open.push_back(entered);
            // One value can be the last of several containers, so this closes them until one has
            // another item.
            while (!open.empty() && !TRY(next_item(*open.back())))
                open.pop_back();
            if (!open.empty() && open.back() == &OBJECT)
                TRY(skip_key());
        } while (!open.empty());
        return {};
    }

    Result<std::string_view> take_string() override { return scanner_.take_string(); }

    Result<> enter() override
    {
        take_opening_bracket();
        if (++depth_ > MOST_LEVELS)
            return scanner_.locate("recursion limit exceeded");
        return {};
    }

    Result<bool> next_element() override { return next_item_or_leave(ARRAY); }

    Result<> end_array() override
    {
        // For a caller that expects no further element. Both another element and a comma are
        // errors here, and a comma directly before the bracket gets its own message.
        --depth_;
        if (scanner_.take(']'))
            return {};
        if (scanner_.take(','))
            return scanner_.refuse_next(scanner_.peek() == ']' ? TRAILING_COMMA : TRAILING_CHARACTERS);
        return scanner_.refuse_next(TRAILING_CHARACTERS, EOF_IN_LIST);
    }

    Result<std::optional<std::string_view>> next_key() override
    {
        if (!TRY(next_item_or_leave(OBJECT)))
            return std::nullopt;
        if (scanner_.peek() != '"')
            return scanner_.refuse_next(KEY_NOT_STRING, EOF_IN_VALUE);
        // The peek() below moves the cursor but leaves the scanner's buffer alone, so the key is
        // still valid when it is returned. It is lost when the next string is taken.
        const auto key = TRY(scanner_.take_string());
        scanner_.peek(); // A repeated key is located behind the white space that follows it.
        return key;
    }

    Result<> pass_colon() override
    {
        if (!scanner_.take(':'))
            return scanner_.refuse_next("expected `:`", EOF_IN_OBJECT);
        return {};
    }

    Error locate(Error error) const override { return scanner_.locate(error.text); }

    Result<> end_document()
    {
        if (scanner_.peek())
            return scanner_.refuse_next(TRAILING_CHARACTERS);
        return {};
    }

    // Refuses what take_value() refuses, and builds nothing. Gives the text of the wanted member, if there is one.
    Result<std::optional<std::string_view>> check_value(std::string_view wanted = {})
    {
        // The wanted key counts for the outermost object only: the nested calls pass none on, and
        // what they return is dropped.
        const auto kind = TRY(peek());
        if (kind == Kind::Object)
            return check_object(wanted);
        if (kind == Kind::Array) {
            TRY(enter());
            while (TRY(next_element()))
                TRY(check_value());
        } else if (kind == Kind::String) {
            TRY(take_string());
        } else {
            // Only null, booleans and numbers come here, so no tree is built. Numbers are
            // converted and not just skipped, because only the conversion finds one out of range.
            TRY(take_value());
        }
        return std::nullopt;
    }

private:
    Result<std::optional<std::string_view>> check_object(std::string_view wanted)
    {
        TRY(enter());
        std::optional<std::string_view> found;
        while (const auto key = TRY(next_key())) {
            // Compared at once, as the key may lie in the scanner's buffer, which a string in the
            // value would overwrite.
            const bool is_wanted = *key == wanted;
            TRY(pass_colon());
            // The text starts right behind the colon and keeps any white space there: {"a": 1}
            // gives " 1" for a. Of a repeated key the last value is kept, as in take_object().
            const auto* start = scanner_.position();
            TRY(check_value());
            if (is_wanted)
                found.emplace(start, scanner_.position());
        }
        return found;
    }

    Result<Value> take_literal()
    {
        const auto first = scanner_.peek();
        // The first letter picks the word and take_word() checks all of it, so "nul" or "trap" is
        // refused.
        TRY(scanner_.take_word(first == 'n' ? "null" : first == 't' ? "true" : "false"));
        return first == 'n' ? Value() : Value(first == 't');
    }

    Result<Value> take_array()
    {
        TRY(enter());
        Array elements;
        while (TRY(next_element()))
            elements.push_back(TRY(take_value()));
        return elements;
    }

    Result<Value> take_object()
    {
        TRY(enter());
        Object members;
        while (const auto key = TRY(next_key())) {
            // The key is copied into the map before more is read, since its view may not survive
            // the value. A repeated key finds the member already there, and the later value
            // replaces it.
            auto& member = members[std::string(*key)];
            TRY(pass_colon());
            member = TRY(take_value());
        }
        return members;
    }

    const Container* take_opening_bracket()
    {
        // Tells next_item() to ask for no comma yet. One flag does for every level, because
        // next_item() clears it before an item is read, and a container inside that item may then
        // set it anew.
        before_first_item_ = true;
        if (scanner_.take('['))
            return &ARRAY;
        scanner_.take('{');
        return &OBJECT;
    }

    // Passes over the comma before the next element or member; false when it has passed the closing bracket instead.
    Result<bool> next_item(const Container& container)
    {
        const bool first = std::exchange(before_first_item_, false);
        if (scanner_.take(container.closing_bracket))
            return false;
        // Before the first item it is enough that something follows; later a comma must. If the
        // text ends, both tests fail and cut_short is reported.
        if (first ? scanner_.peek().has_value() : scanner_.take(','))
            return true;
        return scanner_.refuse_next(container.no_separator, container.cut_short);
    }

    Result<bool> next_item_or_leave(const Container& container)
    {
        if (!TRY(next_item(container))) {
            --depth_;
            return false;
        }
        // next_item() would have taken a bracket that stood in place of an item, so one that is
        // seen here follows a comma, as in [1,].
        if (scanner_.peek() == container.closing_bracket)
            return scanner_.refuse_next(TRAILING_COMMA);
        return true;
    }

    // Gives the container that it has entered, if any.
    Result<const Container*> skip_scalar_or_bracket()
    {
        const auto kind = TRY(peek());
        if (kind == Kind::Array || kind == Kind::Object)
            return take_opening_bracket();
        if (kind == Kind::String)
            TRY(scanner_.skip_string());
        else if (kind == Kind::Number)
            TRY(scanner_.skip_number());
        else
            TRY(take_literal());
        return nullptr;
    }

    Result<> skip_key()
    {
        if (scanner_.peek() != '"')
            return scanner_.refuse_next(KEY_NOT_STRING, EOF_IN_OBJECT);
        TRY(scanner_.skip_string());
        return pass_colon();
    }

    Scanner scanner_;
    size_t depth_ = 0;
    bool before_first_item_ = false;
};

} // namespace

Result<> read_from_text(std::string_view text, ReadFunction read, void* target)
{
    TextReader reader(text);
    // The target may already be filled when end_document() fails: for "1 2" the 1 has been read
    // before the 2 is refused.
    TRY(read(reader, target));
    return reader.end_document();
}

Result<std::string_view> unwrap(std::string_view text, std::string_view key)
{
    // The whole text is checked, even behind the wanted member. The result is a view into text and
    // must not outlive it. With the key "data", {"data":[1]} gives [1]; a text without that
    // member, or one that is no object, comes back whole.
    TextReader reader(text);
    const auto member = TRY(reader.check_value(key));
    TRY(reader.end_document());
    return member.value_or(text);
}

} // namespace velmora::json
