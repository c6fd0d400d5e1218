-- Day-1 return: of the installs first seen on a day (UTC), how many played again the next day.
-- The latest day's installs have had no next day yet.
SELECT
    first_day,
    count() AS installs,
    countIf(has(days, first_day + 1)) AS returned_day1,
    round(returned_day1 / installs, 4) AS day1_return
FROM
(
    SELECT install_id, min(toDate(event_time)) AS first_day, groupUniqArray(toDate(event_time)) AS days
    FROM ringhop.events
    GROUP BY install_id
)
GROUP BY first_day
ORDER BY first_day
