#include "json/reader.h"

namespace velmora::json {
namespace {

class ValueReader final : public Reader {
public:
    explicit ValueReader(const Value& document)
        : next_(&document)
    {
    }

    Result<Kind> peek() override { return next_->kind(); }
    Result<Value> take_value() override { return *next_; }
    Result<> skip_value() override { return {}; }
    Result<std::string_view> take_string() override { return *next_->as_string(); }
    Result<> pass_colon() override { return {}; }
    Error locate(Error error) const override { return error; }

    Result<> enter() override
    {
        open_.push_back({next_, next_->elements().begin(), next_->members().begin()});
        return {};
    }

    Result<bool> next_element() override
    {
        auto& array = open_.back();
        if (array.element == array.value->elements().end()) {
            open_.pop_back();
            return false;
        }
        next_ = &*array.element++;
        return true;
    }

    Result<> end_array() override
    {
        const auto size = open_.back().value->elements().size();
        if (TRY(next_element()))
            return fail("invalid length {}, expected fewer elements in array", size);
        return {};
    }

    Result<std::optional<std::string_view>> next_key() override
    {
        auto& object = open_.back();
        if (object.member == object.value->members().end()) {
            open_.pop_back();
            return std::nullopt;
        }
        const auto& [key, value] = *object.member++;
        next_ = &value;
        return key;
    }

private:
    struct Container {
        const Value* value;
        Array::const_iterator element;
        Object::const_iterator member;
    };

    const Value* next_;
    std::vector<Container> open_;
};

} // namespace

Result<> read_from_value(const Value& value, ReadFunction read, void* target)
{
    ValueReader reader(value);
    return read(reader, target);
}

} // namespace velmora::json
