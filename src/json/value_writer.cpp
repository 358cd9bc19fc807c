#include "json/writer.h"

namespace velmora::json {
namespace {

class ValueWriter final : public Writer {
public:
    void value(const Value& value) override { add(value); }
    void string(std::string_view text) override { add(text); }
    void begin_array() override { open_.push_back(&add(Array())); }
    void end_array() override { open_.pop_back(); }
    void begin_object() override { open_.push_back(&add(Object())); }
    void key(std::string_view key) override { key_ = key; }
    void end_object() override { open_.pop_back(); }

    Value take_document() { return std::move(document_); }

private:
    Value& add(Value value)
    {
        if (open_.empty())
            return document_ = std::move(value);
        if (auto* elements = open_.back()->as_array())
            return elements->emplace_back(std::move(value));
        return (*open_.back()->as_object())[key_] = std::move(value);
    }

    Value document_;
    std::vector<Value*> open_; // Only the innermost grows, so none of these moves.
    std::string key_;
};

} // namespace

Value write_to_value(WriteFunction write, const void* source)
{
    ValueWriter writer;
    write(writer, source);
    return writer.take_document();
}

} // namespace velmora::json
