# tidro_embed_version_block(TARGET DESCRIPTION ORIGINAL_NAME)
# Embeds the program's binary version block in the executable. Filled in by the
# version-information work; until then it adds nothing.
function(tidro_embed_version_block target description original_name)
endfunction()
