#pragma once

#include "platform/result.h"

#include <QJsonValue>
#include <QString>

#include <map>
#include <vector>

/// Any JSON value, as a provider row's extra body members hold it.
class JSONValue {
public:
    enum class Kind { string, number, boolean, object, array, null };
    using Object = std::map<QString, JSONValue>;
    using Array = std::vector<JSONValue>;

    JSONValue() = default; // null
    static JSONValue string(QString text);
    static JSONValue number(double value);
    static JSONValue boolean(bool value);
    static JSONValue object(Object members);
    static JSONValue array(Array elements);

    /// Reads any JSON value; fails with "giá trị JSON không hợp lệ" for what JSON cannot hold (undefined).
    static Result<JSONValue> fromJson(const QJsonValue &json);

    /// The value for a JSON serialiser: a number becomes a 64-bit integer when it is integral and its
    /// magnitude is below 9e15, otherwise a floating-point value; containers convert member by member.
    QJsonValue raw() const;

    Kind kind() const { return m_kind; }
    const QString &stringValue() const { return m_string; }
    double numberValue() const { return m_number; }
    bool boolValue() const { return m_bool; }
    const Object &objectValue() const { return m_object; }
    const Array &arrayValue() const { return m_array; }

    bool operator==(const JSONValue &) const = default;

private:
    Kind m_kind = Kind::null;
    QString m_string;
    double m_number = 0;
    bool m_bool = false;
    Object m_object;
    Array m_array;
};
