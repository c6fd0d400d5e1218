-- VS races: won, lost, and left for the menu part way (level_id QUIT), and the share of the
-- races run to the end that the player won.
SELECT
    count() AS races,
    countIf(visitParamExtractInt(params, 'completed') = 1) AS won,
    countIf(visitParamExtractInt(params, 'completed') = 0 AND visitParamExtractString(params, 'level_id') != 'QUIT') AS lost,
    countIf(visitParamExtractString(params, 'level_id') = 'QUIT') AS quit,
    round(won / (won + lost), 4) AS win_rate
FROM ringhop.events
WHERE event = 'Multi_End'
