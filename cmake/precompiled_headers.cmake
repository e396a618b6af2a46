# Precompiled headers: almost every source of the tool includes a few Qt Core headers, which
# alone expand to about 100,000 lines, so parsing them took most of each compile. Each kind of
# target below reuses one header compiled once per build folder instead:
#   Qt Core + the standard library   the libraries, programs and benchmarks that link Qt,
#   the same + GoogleTest            the tests that link Qt,
#   the standard library + GoogleTest the tests of the simulated controller (no Qt).
# Only what the target links anyway is in its header, so the simulated controller and the frame
# codec still compile without Qt and nothing below ui/ sees a widget header. A source that
# forgets an include may still compile here; -DVKC_PCH=OFF builds without them (as the fuzzing
# build does, whose instrumentation differs from target to target).
option(VKC_PCH "Precompile the Qt and standard headers most sources include" ON)

set(vkc_pch_std <algorithm> <array> <chrono> <cmath> <cstdint> <cstring> <functional> <map> <memory>
                <optional> <string> <string_view> <thread> <utility> <vector>)
set(vkc_pch_qt <QByteArray> <QDateTime> <QDir> <QFile> <QFileInfo> <QHash> <QList> <QObject> <QSettings>
               <QString> <QStringList> <QTemporaryDir> <QTimer> <QVariant>)

# Whether linking `target` brings in the library `wanted`, directly or through other targets.
function(vkc_links target wanted out)
  set(pending ${target})
  set(seen "")
  while(pending)
    list(POP_FRONT pending item)
    if(item IN_LIST seen OR NOT TARGET ${item})
      continue()
    endif()
    list(APPEND seen ${item})
    get_target_property(aliased ${item} ALIASED_TARGET)
    if(aliased)
      set(item ${aliased})
    endif()
    foreach(property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
      get_target_property(deps ${item} ${property})
      if(NOT deps)
        continue()
      endif()
      foreach(dep IN LISTS deps)
        string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" dep "${dep}")
        if(dep STREQUAL wanted)
          set(${out} TRUE PARENT_SCOPE)
          return()
        endif()
        list(APPEND pending ${dep})
      endforeach()
    endforeach()
  endwhile()
  set(${out} FALSE PARENT_SCOPE)
endfunction()

# The compiled targets of `dir` and its sub-folders.
function(vkc_compiled_targets dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  set(compiled "")
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|OBJECT_LIBRARY)$")
      list(APPEND compiled ${target})
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    vkc_compiled_targets(${subdir} sub)
    list(APPEND compiled ${sub})
  endforeach()
  set(${out} ${compiled} PARENT_SCOPE)
endfunction()

# Gives every compiled target of the project the precompiled header that fits what it links.
function(vkc_use_precompiled_headers)
  if(NOT VKC_PCH OR VKC_FUZZ)
    return()
  endif()
  set(pch_source ${CMAKE_BINARY_DIR}/vkc_pch.cpp)
  file(CONFIGURE OUTPUT ${pch_source} CONTENT "// Compiles the shared precompiled headers.\n")
  add_library(vkc_pch_qt OBJECT ${pch_source})
  target_link_libraries(vkc_pch_qt PRIVATE Qt6::Core)
  target_precompile_headers(vkc_pch_qt PRIVATE ${vkc_pch_std} ${vkc_pch_qt})
  set(kinds qt)
  if(TARGET GTest::gtest)
    add_library(vkc_pch_qt_gtest OBJECT ${pch_source})
    target_link_libraries(vkc_pch_qt_gtest PRIVATE Qt6::Core GTest::gtest)
    target_precompile_headers(vkc_pch_qt_gtest PRIVATE ${vkc_pch_std} ${vkc_pch_qt} <gtest/gtest.h>)
    add_library(vkc_pch_gtest OBJECT ${pch_source})
    target_link_libraries(vkc_pch_gtest PRIVATE GTest::gtest)
    target_precompile_headers(vkc_pch_gtest PRIVATE ${vkc_pch_std} <gtest/gtest.h>)
  endif()

  vkc_compiled_targets(${PROJECT_SOURCE_DIR} targets)
  foreach(target IN LISTS targets)
    if(target MATCHES "^vkc_pch_" OR target MATCHES "_resources_[0-9]+$")
      continue()
    endif()
    vkc_links(${target} Qt6::Core qt)
    set(gtest FALSE)
    if(TARGET GTest::gtest)
      vkc_links(${target} GTest::gtest gtest)
    endif()
    # Says so when a target's flags no longer match its header, which then no longer saves anything.
    target_compile_options(${target} PRIVATE -Winvalid-pch)
    if(qt AND gtest)
      target_precompile_headers(${target} REUSE_FROM vkc_pch_qt_gtest)
    elseif(qt)
      target_precompile_headers(${target} REUSE_FROM vkc_pch_qt)
    elseif(gtest)
      target_precompile_headers(${target} REUSE_FROM vkc_pch_gtest)
    endif()
  endforeach()
endfunction()
