// Room for page fixes of 360° video players; none are needed yet.
(function () {})();
