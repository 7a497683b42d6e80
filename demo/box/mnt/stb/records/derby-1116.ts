A placeholder for a recording made by the box.
