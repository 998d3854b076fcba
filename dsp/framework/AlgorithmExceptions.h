#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <typeinfo>

namespace tulmar::AlgorithmExceptions
{

/** The base of every exception that the framework's throwing entry points raise.

    The text reads "[" + type name of the source + "] " + the kind's fixed text + ": " + details;
    the bracketed part is left out for a null source and ": " when the details are empty. The type
    name is the one the platform's run-time type information reports for the source's dynamic type
    (a mangled name on this platform), with "struct ", "class ", "tulmar::" and blanks removed. */
class Error : public std::runtime_error
{
public:
    /** Builds the text from an already cleaned type name (empty for no source). */
    Error (const std::string& typeName, const char* text, const std::string& details);

    /** The cleaned type name of a source object; empty for null. Uses the dynamic type of
        polymorphic objects. */
    template <typename Source>
    static std::string typeNameOf (const Source* source)
    {
        return source != nullptr ? cleanTypeName (typeid (*source).name()) : std::string();
    }

    static std::string typeNameOf (std::nullptr_t) { return {}; }

    /** Removes every "struct ", then "class ", then "tulmar::", then " " from a type name. */
    static std::string cleanTypeName (std::string name);

    /** The assembled text (see the class description). */
    static std::string buildMessage (const std::string& typeName, const char* text, const std::string& details);
};

#define TULMAR_ALGORITHM_EXCEPTION(ClassName, fixedText)                                                      \
    class ClassName : public Error                                                                            \
    {                                                                                                         \
    public:                                                                                                   \
        static constexpr const char* text = fixedText;                                                        \
        template <typename Source>                                                                            \
        ClassName (const Source* source, const std::string& details)                                          \
            : Error (Error::typeNameOf (source), text, details)                                               \
        {                                                                                                     \
        }                                                                                                     \
        ClassName (std::nullptr_t, const std::string& details) : Error (std::string(), text, details) {}      \
    };

TULMAR_ALGORITHM_EXCEPTION (CannotPrepare, "Cannot prepare instance")
TULMAR_ALGORITHM_EXCEPTION (CannotProcess, "Instance cannot process")
TULMAR_ALGORITHM_EXCEPTION (CannotComputeAuxOutput, "Instance cannot compute aux output")
TULMAR_ALGORITHM_EXCEPTION (InvalidArgument, "Invalid argument(s) given")
TULMAR_ALGORITHM_EXCEPTION (InvalidState, "Instance is in an invalid state")

#undef TULMAR_ALGORITHM_EXCEPTION

/** A value broke its parameter's validator; details "key: " + key + "; " + details. */
class InvalidParameterValue : public Error
{
public:
    static constexpr const char* text = "Invalid parameter value";

    template <typename Source>
    InvalidParameterValue (const Source* source, const std::string& key, const std::string& details)
        : Error (Error::typeNameOf (source), text, "key: " + key + "; " + details)
    {
    }

    InvalidParameterValue (std::nullptr_t, const std::string& key, const std::string& details)
        : Error (std::string(), text, "key: " + key + "; " + details)
    {
    }
};

/** A required parameter has no value; the details are the key. */
class MissingRequiredParameter : public Error
{
public:
    static constexpr const char* text = "Missing required parameter";

    template <typename Source>
    MissingRequiredParameter (const Source* source, const std::string& key)
        : Error (Error::typeNameOf (source), text, key)
    {
    }

    MissingRequiredParameter (std::nullptr_t, const std::string& key) : Error (std::string(), text, key) {}
};

} // namespace tulmar::AlgorithmExceptions
