// Whether the item is there; a check that throws says no. exists: a function that tells.
(function (exists) {
    try {
        return !!exists();
    } catch (e) {
        return false;
    }
})
