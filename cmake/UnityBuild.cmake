# Unity builds: every source of the project expands to well over 100k lines of JUCE and standard
# headers, of which its own code is a few percent. Compiling the project's files in batches parses
# those headers once per batch instead of once per file. (Precompiled headers measured worse here:
# every compile maps a 350 MB header image, and parallel compiles spend their time in page faults.)
# JUCE's module units define switches before they include their module, so they stay on their own.

set(BRINDLEX_UNITY_BATCH_SIZE 8 CACHE STRING "Sources compiled together in one unity batch")

function(brindlex_unity_build target)
    set_target_properties(${target} PROPERTIES
        UNITY_BUILD ON
        UNITY_BUILD_MODE BATCH
        UNITY_BUILD_BATCH_SIZE ${BRINDLEX_UNITY_BATCH_SIZE})
endfunction()

# JUCE's module units reach a target as interface sources of the juce:: module targets.
function(brindlex_keep_juce_modules_out_of_unity_batches)
    foreach(module IN LISTS ARGN)
        if(NOT TARGET ${module})
            continue()
        endif()
        get_target_property(module_sources ${module} INTERFACE_SOURCES)
        if(module_sources)
            set_source_files_properties(${module_sources} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
        endif()
        get_target_property(module_links ${module} INTERFACE_LINK_LIBRARIES)
        if(module_links)
            brindlex_keep_juce_modules_out_of_unity_batches(${module_links})
        endif()
    endforeach()
endfunction()
