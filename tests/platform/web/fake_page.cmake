# The test programs of the page's backend run under node over a fake page (fake_page.js): what
# the page's document holds and the user's actions on it. egg_link_fake_page(TARGET) gives a
# program the fake page, checked against the page's list of messages, and the two calls of the
# page port wrapped by the linker (fake_page.cpp), through which the drivers play their scripts.
set(egg_page_messages ${CMAKE_SOURCE_DIR}/site/messages.js)
set(egg_fake_page_dir ${CMAKE_CURRENT_LIST_DIR})

function(egg_link_fake_page target)
    target_sources(${target} PRIVATE ${egg_fake_page_dir}/fake_page.cpp
        ${egg_fake_page_dir}/fake_page.h)
    # The module's own file system, as the page's: a save stays in memory.
    set(link -sEXIT_RUNTIME=1 -sASYNCIFY=1 -sASYNCIFY_STACK_SIZE=65536
        "SHELL:--pre-js ${egg_page_messages}" "SHELL:--pre-js ${egg_fake_page_dir}/fake_page.js"
        -Wl,--wrap=egg_wait_event -Wl,--wrap=egg_post)
    # The main thread waits for the page's events as the page's program does (programs/egg-page):
    # with Asyncify, which a main proxied to a thread of its own cannot do, and a pool of
    # threads started with the module, since a main thread that waits for its draw's threads
    # cannot start one: one for each processor, which a draw takes by default, and never fewer
    # than the most a test asks for.
    if(EGG_WASM_THREADS)
        list(APPEND link "-sPTHREAD_POOL_SIZE=Math.max(8,require('os').cpus().length)")
    endif()
    target_link_options(${target} PRIVATE ${link})
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${egg_page_messages}
        ${egg_fake_page_dir}/fake_page.js)
endfunction()
