#include "jsonvalue.h"

#include <QJsonArray>
#include <QJsonObject>

#include <cmath>

JSONValue JSONValue::string(QString text) { JSONValue v; v.m_kind = Kind::string; v.m_string = std::move(text); return v; }
JSONValue JSONValue::number(double value) { JSONValue v; v.m_kind = Kind::number; v.m_number = value; return v; }
JSONValue JSONValue::boolean(bool value) { JSONValue v; v.m_kind = Kind::boolean; v.m_bool = value; return v; }
JSONValue JSONValue::object(Object members) { JSONValue v; v.m_kind = Kind::object; v.m_object = std::move(members); return v; }
JSONValue JSONValue::array(Array elements) { JSONValue v; v.m_kind = Kind::array; v.m_array = std::move(elements); return v; }

Result<JSONValue> JSONValue::fromJson(const QJsonValue &json)
{
    switch (json.type()) {
    case QJsonValue::Null: return JSONValue();
    case QJsonValue::Bool: return boolean(json.toBool());
    case QJsonValue::Double: return number(json.toDouble());
    case QJsonValue::String: return string(json.toString());
    case QJsonValue::Array: {
        Array elements;
        for (const QJsonValue &element : json.toArray()) {
            Result<JSONValue> read = fromJson(element);
            if (!read)
                return read;
            elements.push_back(std::move(read).value());
        }
        return array(std::move(elements));
    }
    case QJsonValue::Object: {
        Object members;
        const QJsonObject source = json.toObject();
        for (auto it = source.begin(); it != source.end(); ++it) {
            Result<JSONValue> read = fromJson(it.value());
            if (!read)
                return read;
            members.emplace(it.key(), std::move(read).value());
        }
        return object(std::move(members));
    }
    case QJsonValue::Undefined: break;
    }
    return Result<JSONValue>::failure(QStringLiteral("giá trị JSON không hợp lệ"));
}

QJsonValue JSONValue::raw() const
{
    switch (m_kind) {
    case Kind::string: return m_string;
    case Kind::number:
        // Integral values below 9e15 are exact in a double and stay integers on the wire ("3", not "3.0").
        if (std::isfinite(m_number) && std::trunc(m_number) == m_number && std::fabs(m_number) < 9e15)
            return QJsonValue(static_cast<qint64>(m_number));
        return QJsonValue(m_number);
    case Kind::boolean: return m_bool;
    case Kind::object: {
        QJsonObject out;
        for (const auto &[key, value] : m_object)
            out.insert(key, value.raw());
        return out;
    }
    case Kind::array: {
        QJsonArray out;
        for (const JSONValue &element : m_array)
            out.append(element.raw());
        return out;
    }
    case Kind::null: break;
    }
    return QJsonValue(QJsonValue::Null);
}
