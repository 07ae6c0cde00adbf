# zk_qpdf: qpdf as the project uses it, with its own pointer type only (no
# transition warnings).
#
# Up to 11.3, qpdf's JSON.hh defines JSON::JSON_array, which holds a
# std::vector<JSON>, inside class JSON, where JSON is still incomplete. In
# C++20 the vector's destructor is constexpr and clang instantiates it right
# there, so the header does not compile with clang. For clang, a copy of the
# installed header with that one struct defined after the class (as qpdf 11.4
# does) is put in front of the installed one. Nothing else of it changes.
find_package(qpdf REQUIRED)
add_library(zk_qpdf INTERFACE)
target_link_libraries(zk_qpdf INTERFACE qpdf::libqpdf)
target_compile_definitions(zk_qpdf INTERFACE POINTERHOLDER_TRANSITION=4)

if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  get_target_property(_qpdf_includes qpdf::libqpdf INTERFACE_INCLUDE_DIRECTORIES)
  find_file(_qpdf_json qpdf/JSON.hh HINTS ${_qpdf_includes} NO_CACHE REQUIRED)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_qpdf_json})
  file(READ ${_qpdf_json} _json)
  set(_inside [[
    struct JSON_array: public JSON_value
    {
        JSON_array() :
            JSON_value(vt_array)
        {
        }
        virtual ~JSON_array() = default;
        virtual void write(Pipeline*, size_t depth) const;
        std::vector<JSON> elements;
    };
]])
  set(_end "};\n\n#endif // JSON_HH")
  string(FIND "${_json}" "${_inside}" _at)
  if(NOT _at EQUAL -1)
    string(FIND "${_json}" "${_end}" _at_end)
    if(_at_end EQUAL -1)
      message(FATAL_ERROR "${_qpdf_json}: the end of class JSON is not where it was expected")
    endif()
    string(REPLACE "${_inside}" "    struct JSON_array;\n" _json "${_json}")
    string(REPLACE "${_end}" [[
};

struct JSON::JSON_array: public JSON::JSON_value
{
    JSON_array() :
        JSON_value(vt_array)
    {
    }
    virtual ~JSON_array() = default;
    virtual void write(Pipeline*, size_t depth) const;
    std::vector<JSON> elements;
};

#endif // JSON_HH]] _json "${_json}")
    set(_fixed_dir ${CMAKE_BINARY_DIR}/qpdf-headers)
    file(MAKE_DIRECTORY ${_fixed_dir}/qpdf)
    file(WRITE ${_fixed_dir}/JSON.hh.new "${_json}")
    file(COPY_FILE ${_fixed_dir}/JSON.hh.new ${_fixed_dir}/qpdf/JSON.hh ONLY_IF_DIFFERENT)
    target_include_directories(zk_qpdf SYSTEM BEFORE INTERFACE ${_fixed_dir})
  endif()
endif()
