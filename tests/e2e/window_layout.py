"""Where a person clicks in our 800 x 600 window: widget centres, the same on every platform."""

MODE_COMBO, MODE_ENCRYPT, MODE_DECRYPT = (100, 86), (100, 110), (100, 127)
SOURCE_FIELD, OPEN_FILE, TARGET_FIELD = (200, 184), (80, 206), (200, 334)
CONVERT_COMBO, CONVERT_ITEM_0, CONVERT_ITEM_1 = (100, 417), (100, 441), (100, 458)
RUN_BUTTON = (300, 530)
BOX_NAMES = "^(Info|Error|Information)$"
