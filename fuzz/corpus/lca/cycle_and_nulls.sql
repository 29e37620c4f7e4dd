UPDATE "Proces" SET "Weight" = NULL, "SfBCode" = '';
UPDATE "Names - effects" SET "NormalFactor" = 1e308;
